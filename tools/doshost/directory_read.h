#pragma once

// The read of one directory of a walk, made as a value without the walk's lock and published
// whole: the directory opened and identified, its listing, and what is to be done with its
// entries (the work on its files, handed out in batches, and its subdirectories).

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dir_search.h"
#include "mount_table.h"
#include "tree_walk.h"

namespace dos::walk {

// What the walk keeps for one entry of a read directory besides its name: for a file of
// interest, the batch that reads it and its place there.
struct EntryWork {
    unsigned interest = 0;
    std::uint32_t batch = 0;
    std::uint32_t slot = 0;
};

// Files of one directory read as one piece of work: a few dozen units of FileWork::Cost.
struct FileBatch {
    std::vector<std::uint32_t> files;  // entry indices, in order
};

struct DirectoryRead {
    int fd = -1;                 // the directory's handle; -1 when it could not be opened
    bool no_descriptor = false;  // not opened for want of descriptors: it may be read later
    bool tracked = false;        // on a device where a directory can be reached twice
    dev_t dev = 0;
    ino_t ino = 0;
    std::string path;  // as the walk shows it: the start directory's, then a name and "/" each
    std::unique_ptr<DirSearch> listing;
    std::vector<EntryWork> work;         // one per entry
    std::vector<std::uint32_t> subdirs;  // entry indices of the subdirectories to walk
    std::vector<FileBatch> batches;

    bool searchable() const { return listing != nullptr && listing->ok(); }
};

struct ReadSettings {
    FileWork& work;
    const MountTable& mounts;
    bool recurse = true;
};

// The start directory `path` ("" or ending in "/"). A walk that starts on a virtual file system
// stays on it.
DirectoryRead ReadStartDirectory(const std::string& path, const ReadSettings& settings);

// The directory `name` of the directory `parent_fd` on device `parent_dev`, whose path is
// `parent_path`. A virtual file system is not entered from another one.
DirectoryRead ReadSubdirectory(int parent_fd, dev_t parent_dev, const std::string& parent_path,
                               const std::string& name, const ReadSettings& settings);

// The work on the entries of a listing: the interest of each file, the files of interest in
// batches of at most `cost_per_batch` (a file that costs more has a batch of its own), and the
// subdirectories when the walk recurses.
void PlanWork(DirectoryRead& read, const ReadSettings& settings, unsigned cost_per_batch);

}  // namespace dos::walk
