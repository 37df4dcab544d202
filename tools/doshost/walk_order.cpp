#include "walk_order.h"

namespace dos::walk {

WalkPlace EntryOf(const DirectoryPlace& dir) {
    return {dir.parent, dir.index};
}

bool ComesBefore(WalkPlace a, WalkPlace b) {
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
