#pragma once

// The directory handles of a walk. Directories are opened relative to their parent's handle, so
// no path length limits the depth. Only so many handles are kept open: the one used longest ago
// is given up when another is needed, and opened again from the nearest directory above that
// has one, each step checked to be the directory read before (by device and inode).
//
// A walk's descriptors are counted: every thread that reads (the reading threads and the
// printing walk) may hold one directory's handle from the set, and two more of its own (a
// directory it opens, the file it reads); the rest of the free descriptors is the set's.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dos::walk {

// Descriptors the process may still open: those below its limit that are not open.
std::size_t FreeDescriptors();

// How the free descriptors are shared out.
struct DescriptorPlan {
    unsigned threads = 0;               // reading threads that may run
    std::size_t directory_handles = 0;  // handles the set may keep open
};

// The plan for `threads` reading threads (fewer when the descriptors do not suffice for them).
DescriptorPlan PlanDescriptors(std::size_t free, unsigned threads);

// A directory of the walk as the handles know it.
struct HandledDirectory {
    HandledDirectory* parent = nullptr;  // nullptr: the start directory
    std::string name;                    // the start directory: its path
    // Set when the directory is first opened and read; a handle opened again must match them.
    bool known = false;
    dev_t dev = 0;
    ino_t ino = 0;

    // Kept by DirectoryHandles.
    int fd = -1;
    int users = 0;               // Acquire minus Release
    std::size_t work_ahead = 0;  // pieces of work still to come that will use the handle
    bool pinned = false;         // open for the whole walk (the start directory)
    bool retired = false;        // passed by the walk: never opened again
    std::uint64_t last_use = 0;  // the tick of the last use, for the choice of the oldest
    std::size_t open_slot = 0;   // its place in the set
};

// What Acquire gives: a handle, or why there is none.
struct Acquired {
    int fd = -1;
    // No handle for want of descriptors (EMFILE, ENFILE): the directory itself may be fine.
    bool no_descriptor = false;
};

// The set of open directory handles; not safe for threads (the walk uses it under its lock).
class DirectoryHandles {
  public:
    explicit DirectoryHandles(std::size_t capacity) : capacity_(capacity) {}
    ~DirectoryHandles();
    DirectoryHandles(const DirectoryHandles&) = delete;
    DirectoryHandles& operator=(const DirectoryHandles&) = delete;

    // The directory's handle for a use that ends with Release; opened again when it was given
    // up. fd -1 when the directory is retired, was never read, or is no longer the one read.
    Acquired Acquire(HandledDirectory& dir);
    void Release(HandledDirectory& dir);
    // Takes the handle `fd` just opened for `dir` into the set.
    void Adopt(HandledDirectory& dir, int fd);

    // Work to come that will use the handle: while there is some, the handle stays open unless
    // the set needs room.
    void WorkAhead(HandledDirectory& dir) { ++dir.work_ahead; }
    // A piece of that work is over (done or dropped); true when none is left.
    bool WorkOver(HandledDirectory& dir);
    void Pin(HandledDirectory& dir) { dir.pinned = true; }
    // The walk is past the directory: its handle closes once unused.
    void Retire(HandledDirectory& dir);

    // Closes every handle that no one uses, to make room when the system has no descriptors
    // left; the number closed.
    std::size_t CloseUnused();
    std::size_t open() const { return open_.size(); }

  private:
    int Reopen(HandledDirectory& dir, bool& no_descriptor);
    void CloseIfUnused(HandledDirectory& dir);
    void MakeRoom();
    void Close(HandledDirectory& dir);

    const std::size_t capacity_;
    std::vector<HandledDirectory*> open_;
    std::uint64_t tick_ = 0;
};

// Opens the directory `name` of the directory `parent_fd`; a symbolic link is not followed.
int OpenSubdirectory(int parent_fd, const std::string& name);

// Whether the last failed open failed for want of descriptors.
bool OutOfDescriptors(int error);

}  // namespace dos::walk
