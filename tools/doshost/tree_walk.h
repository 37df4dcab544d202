#pragma once

// The walk of a directory tree in the order of the DOS directory search: the entries of each
// directory in byte order of their names, a subdirectory's whole tree at its place among them.
//
// One printing walk (the program's loop, on its own thread) takes the entries one by one and
// alone decides what is printed, paused, abandoned or entered. Reading threads work ahead of it
// in the same order: they open and read directories, sort them, and do the program's work on
// the files it wants (a status call, the headers of an archive), so that the printing walk
// mostly finds its next entry ready. How far they may run ahead is bounded, and so are the
// descriptors they hold: directories are opened relative to their parent's handle, so no path
// length limits the depth, and a handle given up for a while is opened again from its parent
// (checked to be the same directory) when it is needed. The walk is the same with and without
// reading threads while the tree stands still, whatever descriptors and CPUs the process has.
//
// A walk does not enter directories on the kernel's virtual file systems (proc, sysfs, devtmpfs
// and the like) from another file system, wherever they are mounted, nor a directory it has
// already walked (a bind mount, a file system mounted twice).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dos {

// What the program's work found out about one file; each program derives its own.
class FileResult {
  public:
    virtual ~FileResult() = default;
};

// The program's reading on one thread. Each reading thread makes its own before its first read,
// and the printing walk its own when it first reads, so a reader may keep state of its own (an
// archive library's reader); it is used on that thread only. A read may open one file at a
// time besides the directory's handle: the walk's count of descriptors holds room for that.
class FileReader {
  public:
    virtual ~FileReader() = default;
    // The work on a file of non-zero interest. `dir_fd` is the directory's handle, `path` the
    // file's path as the walk shows it.
    virtual std::unique_ptr<FileResult> Read(int dir_fd, std::string_view name,
                                             const std::string& path, unsigned interest) = 0;
};

// The program's part of the reading. Interest and Cost run on the reading threads, several at
// once, and on the printing thread: they may use no state that another call could change.
class FileWork {
  public:
    virtual ~FileWork() = default;
    // What the program needs of the file `name` in the directory `dir` (the path as the walk
    // shows it), besides the name; 0 when nothing.
    virtual unsigned Interest(std::string_view dir, std::string_view name) = 0;
    // How much work a file of that interest is, counted in status calls (1): a reading thread is
    // handed the files of a directory a few dozen such units at a time.
    virtual unsigned Cost(unsigned /*interest*/) const { return 1; }
    // A reader for the calling thread (see FileReader).
    virtual std::unique_ptr<FileReader> NewReader() = 0;
};

// A bound on what the results of a walk may hold at once (archive members read ahead), shared
// by all of them.
class ResultBudget {
  public:
    explicit ResultBudget(std::int64_t units) : left_(units) {}
    bool Take() { return left_.fetch_sub(1, std::memory_order_relaxed) > 0 || Undo(); }
    void Give(std::int64_t units) { left_.fetch_add(units, std::memory_order_relaxed); }

  private:
    bool Undo() {
        Give(1);
        return false;
    }
    std::atomic<std::int64_t> left_;
};

// Things a result holds, each taken from the budget; they go back with the list.
template <typename T>
class HeldList {
  public:
    explicit HeldList(ResultBudget& budget) : budget_(budget) {}
    ~HeldList() { Clear(); }
    HeldList(const HeldList&) = delete;
    HeldList& operator=(const HeldList&) = delete;

    // False, and nothing kept, when the budget is spent.
    bool Add(T item) {
        if (!budget_.Take()) {
            return false;
        }
        items_.push_back(std::move(item));
        return true;
    }
    void Clear() {
        budget_.Give(static_cast<std::int64_t>(items_.size()));
        items_.clear();
    }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

  private:
    ResultBudget& budget_;
    std::vector<T> items_;
};

struct WalkOptions {
    bool recurse = true;  // false: only the entries of the start directory
    // Reading threads; 0: the printing walk reads everything itself, when it gets there.
    unsigned threads = 0;
};

// The reading threads of a walk: DOSHOST_WALK_THREADS when it is set to a number, otherwise one
// per CPU the process may use (none on a single CPU, where the printing walk reads fastest
// alone), at most 16. A walk runs fewer when the free descriptors do not suffice for them.
unsigned DefaultWalkThreads();

struct WalkEntry {
    std::string_view name;  // valid until the next call of Next
    bool directory = false;
    std::unique_ptr<FileResult> result;  // files of non-zero interest: what Read gave
};

class TreeWalk {
  public:
    // Walks `root`: "" (the current directory) or a path ending in "/". A start directory
    // that cannot be opened has no entries.
    TreeWalk(const std::string& root, FileWork& work, const WalkOptions& options);
    // Ends the reading threads; what they had read ahead is dropped.
    ~TreeWalk();
    TreeWalk(const TreeWalk&) = delete;
    TreeWalk& operator=(const TreeWalk&) = delete;

    // The next entry, in order; false at the end of the walk.
    bool Next(WalkEntry& entry);
    // Enters the directory entry that Next has just given, so that the following entries are
    // its own; false when it is not searched (unreadable, on a virtual file system, walked
    // before, or the walk does not recurse).
    bool Enter();

    // The path of the directory whose entries Next gives: the root, and a name and "/" for each
    // directory entered.
    const std::string& path() const;
    // A number of its own for each directory entered (the root is 0).
    std::uint64_t directory_number() const;
    // The handle of that directory, for reads of the printing walk; valid until the next call of
    // Next or Enter. -1 when the directory cannot be opened again.
    int DirectoryHandle();

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace dos
