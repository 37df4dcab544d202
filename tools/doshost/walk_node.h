#pragma once

// The directories of a walk and the pieces of reading done on them. A directory's node lives
// while the printing walk or work ahead of it needs it: its parent holds its subdirectories
// until the printing walk takes them, the printing walk holds the directories it is in, and
// every job holds its directory.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "dir_search.h"
#include "directory_read.h"
#include "tree_walk.h"
#include "walk_handles.h"
#include "walk_order.h"

namespace dos::walk {

struct Node;

// A piece of reading: one directory, or a batch of files of one directory.
struct Job {
    enum class Kind { ReadDirectory, ReadFiles };
    enum class State {
        Queued,   // for a reading thread, or the printing walk when it comes to it
        Running,  // being read
        Done,     // read by a reading thread: counts as work ahead until the printing walk takes it
        Ready,    // its results are the printing walk's, to take without the lock
        Dropped,  // given up with what it read
    };

    Job(Kind k, std::shared_ptr<Node> n, WalkPlace at) : kind(k), node(std::move(n)), place(at) {}

    const Kind kind;
    const std::shared_ptr<Node> node;
    // Its place in the order of the walk: a directory's read stands at its entry in the parent,
    // a batch of files at its first file.
    const WalkPlace place;
    std::vector<std::uint32_t> files;  // ReadFiles: entry indices
    std::vector<std::unique_ptr<FileResult>> results;
    // Changed under the walk's lock; the printing walk looks without it for Ready.
    std::atomic<State> state = State::Queued;
    std::size_t entries_ahead = 0;  // the entries it counted in the bound of work ahead
};

// A directory of the walk.
struct Node : std::enable_shared_from_this<Node> {
    bool searchable() const { return listing != nullptr; }

    std::shared_ptr<Node> parent;
    DirectoryPlace place;
    HandledDirectory handle;    // its name there; the start directory's is its path
    std::uint32_t ordinal = 0;  // its place among the parent's subdirectories

    // Set when the directory's read is published, then only read.
    std::string path;  // as the walk shows it; let go when no work needs it any more
    std::unique_ptr<DirSearch> listing;  // only a directory that can be searched is published
    std::vector<EntryWork> work;
    std::vector<std::uint32_t> subdirs;
    bool tracked = false;

    // Under the walk's lock; the printing walk takes the jobs of the directory it walks without
    // it, as no one else touches them once the directory is published.
    std::shared_ptr<Job> read;
    std::vector<std::shared_ptr<Job>> jobs;
    // The subdirectories are made a batch at a time as the walk comes near them, so that a wide
    // directory costs little more than its listing; made and not yet taken by the printing walk.
    std::deque<std::shared_ptr<Node>> children;
    std::size_t made = 0;
};

// The start directory `root`, with the job that reads it.
std::shared_ptr<Node> NewStartNode(const std::string& root);
// The subdirectories `from` to `to` (not included) of the directory `parent` whose listing is
// `listing`, with the jobs that read them. Until they are given to the directory, only their
// reads hold them (see DropUnused).
std::vector<std::shared_ptr<Node>> NewChildNodes(const std::shared_ptr<Node>& parent,
                                                 const DirSearch& listing,
                                                 const std::vector<std::uint32_t>& subdirs,
                                                 std::size_t from, std::size_t to);
// Lets go of nodes made and never given to their directory.
void DropUnused(std::vector<std::shared_ptr<Node>>& nodes);

}  // namespace dos::walk
