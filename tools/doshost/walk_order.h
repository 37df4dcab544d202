#pragma once

// The order of a walk: every entry of a directory in the order of its listing, a subdirectory's
// whole tree at its place among them. A place is named by the entry indices on the way from the
// start directory; places compare without those paths being built.

#include <cstdint>

namespace dos::walk {

// Where a directory stands in the tree of a walk.
struct DirectoryPlace {
    const DirectoryPlace* parent = nullptr;  // nullptr: the start directory
    std::uint32_t index = 0;                 // its entry in the parent's listing
    std::uint32_t depth = 0;                 // the start directory: 0
};

// The entry `index` of the directory `dir`; a null `dir` stands before every entry of the walk
// (the read of the start directory).
struct WalkPlace {
    const DirectoryPlace* dir = nullptr;
    std::uint32_t index = 0;
};

// The place of a directory's own entry in its parent, where the walk comes to it.
inline WalkPlace EntryOf(const DirectoryPlace& dir) {
    return {dir.parent, dir.index};
}

// Whether the walk comes to `a` before `b`. A directory's entry comes before every entry inside
// it. Costs the steps from the deeper place up to the nearest directory the two share. Inline:
// the queue of a walk compares places under its lock.
inline bool ComesBefore(WalkPlace a, WalkPlace b) {
    if (a.dir == nullptr || b.dir == nullptr) {
        return a.dir == nullptr && b.dir != nullptr;
    }
    bool b_deeper = false;
    while (a.dir->depth > b.dir->depth) {
        a = EntryOf(*a.dir);
    }
    while (b.dir->depth > a.dir->depth) {
        b = EntryOf(*b.dir);
        b_deeper = true;
    }
    while (a.dir != b.dir) {
        a = EntryOf(*a.dir);
        b = EntryOf(*b.dir);
    }
    if (a.index != b.index) {
        return a.index < b.index;
    }
    return b_deeper;  // b lies inside the directory of a's entry: that entry comes first
}

}  // namespace dos::walk
