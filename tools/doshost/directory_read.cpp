/*
 * Opens a directory, lists it and groups the files that need work into batches of limited cost.
 * The start directory and subdirectories differ in how they are opened, then share the same
 * listing and planning steps. The handle stays open in the returned DirectoryRead, and work is
 * planned only when the listing is searchable.
 */
#include "directory_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "walk_handles.h"

namespace dos::walk {
namespace {

// How much file work (see FileWork::Cost) one batch holds.
constexpr unsigned kCostPerBatch = 64;

// Lists the directory just opened as `read.fd` and plans its work; `parent_dev` is the device of
// the directory it was opened from (none: the start directory).
void ListOpened(DirectoryRead& read, const dev_t* parent_dev, const ReadSettings& settings) {
    struct stat st {};
    if (fstat(read.fd, &st) != 0) {
        return;
    }
    read.dev = st.st_dev;
    read.ino = st.st_ino;
    // The start directory has no parent device and so is listed even on a virtual file system;
    // below it, the check runs only where the device changes. A refused directory keeps its handle
    // but gets no listing.
    const bool crossing = parent_dev != nullptr && st.st_dev != *parent_dev;
    if (crossing && OnVirtualFileSystem(read.fd, st.st_dev, settings.mounts)) {
        return;
    }
    read.listing = std::make_unique<DirSearch>(read.fd);
    if (read.searchable()) {
        read.tracked = settings.mounts.MayBeReachedTwice(read.dev);
        PlanWork(read, settings, kCostPerBatch);
    }
}

// Must run straight after the open, before another call can change errno.
void NoteFailedOpen(DirectoryRead& read) {
    read.no_descriptor = read.fd < 0 && OutOfDescriptors(errno);
}

}  // namespace

DirectoryRead ReadStartDirectory(const std::string& path, const ReadSettings& settings) {
    DirectoryRead read;
    read.path = path;
    read.fd = OpenDirectory(path);
    NoteFailedOpen(read);
    if (read.fd >= 0) {
        ListOpened(read, nullptr, settings);
    }
    return read;
}

DirectoryRead ReadSubdirectory(int parent_fd, dev_t parent_dev, const std::string& parent_path,
                               const std::string& name, const ReadSettings& settings) {
    DirectoryRead read;
    if (parent_fd < 0) {
        return read;
    }
    read.fd = OpenSubdirectory(parent_fd, name);
    NoteFailedOpen(read);
    if (read.fd >= 0) {
        // The parent's path is joined as it stands, so it must be empty or end in "/": "a/" and
        // "b" give "a/b/". The path has to be complete before ListOpened, since planning passes it
        // to Interest.
        read.path.reserve(parent_path.size() + name.size() + 1);
        read.path.append(parent_path).append(name).push_back('/');
        ListOpened(read, &parent_dev, settings);
    }
    return read;
}

// Fills batches in listing order and never returns to an earlier one. With a limit of 64, costs
// 40, 20 and 10 put the first two files in batch 0 and the third in batch 1. A file dearer than
// the limit gets a batch to itself.
void PlanWork(DirectoryRead& read, const ReadSettings& settings, unsigned cost_per_batch) {
    const DirSearch& listing = *read.listing;
    read.work.resize(listing.size());
    unsigned batch_cost = 0;  // of the last batch
    for (std::uint32_t i = 0; i < listing.size(); ++i) {
        if (listing.directory(i)) {
            if (settings.recurse) {
                read.subdirs.push_back(i);
            }
            continue;
        }
        EntryWork& work = read.work[i];
        work.interest = settings.work.Interest(read.path, listing.name(i));
        if (work.interest == 0) {
            continue;
        }
        // Counting at least 1 a file also bounds the number of files in a batch.
        const unsigned cost = std::max(1u, settings.work.Cost(work.interest));
        if (read.batches.empty() || batch_cost + cost > cost_per_batch) {
            read.batches.emplace_back();
            batch_cost = 0;
        }
        batch_cost += cost;
        // Taken before the push, so `batches[batch].files[slot]` is this entry's index.
        work.batch = static_cast<std::uint32_t>(read.batches.size() - 1);
        work.slot = static_cast<std::uint32_t>(read.batches.back().files.size());
        read.batches.back().files.push_back(i);
    }
}

}  // namespace dos::walk
