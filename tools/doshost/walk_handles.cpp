#include "walk_handles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace dos::walk {
namespace {

// Each thread that reads may open a directory and a file of its own besides the handle it uses.
constexpr std::size_t kOwnPerThread = 2;
// Left over for what the program and the C library open now and then (a time zone file, a
// program's jump file).
constexpr std::size_t kSpare = 2;
constexpr std::size_t kMaxDirectoryHandles = 256;
// Where /proc cannot be read, the descriptors below this are tried one by one.
constexpr int kMostProbed = 1 << 16;

std::size_t DescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 1024;
    }
    const rlim_t most = std::numeric_limits<int>::max();
    return static_cast<std::size_t>(
        limit.rlim_cur == RLIM_INFINITY ? most : std::min(limit.rlim_cur, most));
}

// Open descriptors below `limit` (those above it, left from a higher limit, take no place).
std::size_t OpenBelow(std::size_t limit) {
    std::size_t open = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        const int own = dirfd(dir);
        while (const dirent* d = readdir(dir)) {
            char* end = nullptr;
            const long fd = std::strtol(d->d_name, &end, 10);
            if (end != d->d_name && *end == '\0' && fd != own &&
                static_cast<std::size_t>(fd) < limit) {
                ++open;
            }
        }
        closedir(dir);
        return open;
    }
    const int probed = static_cast<int>(std::min<std::size_t>(limit, kMostProbed));
    for (int fd = 0; fd < probed; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) {
            ++open;
        }
    }
    return open;
}

}  // namespace

std::size_t FreeDescriptors() {
    const std::size_t limit = DescriptorLimit();
    const std::size_t open = OpenBelow(limit);
    return open < limit ? limit - open : 0;
}

DescriptorPlan PlanDescriptors(std::size_t free, unsigned threads) {
    // The set needs room for the handle each thread that reads uses and the pinned start
    // directory's: with t reading threads, t + 2 of them, and 2 of each thread's own.
    const auto needs = [](std::size_t t) { return kSpare + kOwnPerThread * (t + 1) + t + 2; };
    std::size_t t = threads;
    while (t > 0 && needs(t) > free) {
        --t;
    }
    DescriptorPlan plan;
    plan.threads = static_cast<unsigned>(t);
    const std::size_t reserved = kSpare + kOwnPerThread * (t + 1);
    plan.directory_handles =
        std::clamp<std::size_t>(free > reserved ? free - reserved : 0, t + 2, kMaxDirectoryHandles);
    return plan;
}

DirectoryHandles::~DirectoryHandles() {
    for (const HandledDirectory* dir : open_) {
        close(dir->fd);
    }
}

Acquired DirectoryHandles::Acquire(HandledDirectory& dir) {
    Acquired got;
    if (dir.fd >= 0) {
        ++dir.users;
    } else if (Reopen(dir, got.no_descriptor) < 0) {
        return got;
    }
    dir.last_use = ++tick_;
    got.fd = dir.fd;
    return got;
}

// Opens the handle of `dir` again from the nearest directory above with an open handle, one
// directory at a time; leaves it with one user.
int DirectoryHandles::Reopen(HandledDirectory& dir, bool& no_descriptor) {
    if (dir.retired || !dir.known) {
        return -1;
    }
    std::vector<HandledDirectory*> chain;
    HandledDirectory* above = &dir;
    for (; above != nullptr && above->fd < 0; above = above->parent) {
        chain.push_back(above);
    }
    if (above == nullptr) {
        return -1;
    }
    ++above->users;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        HandledDirectory& next = **it;
        const int fd = OpenSubdirectory(above->fd, next.name);
        const int error = errno;
        struct stat st {};
        const bool same =
            fd >= 0 && fstat(fd, &st) == 0 && st.st_dev == next.dev && st.st_ino == next.ino;
        Release(*above);
        if (!same) {
            if (fd >= 0) {
                close(fd);
            }
            no_descriptor = fd < 0 && OutOfDescriptors(error);
            return -1;
        }
        ++next.users;  // held while the next step opens from it
        Adopt(next, fd);
        above = &next;
    }
    return dir.fd;
}

void DirectoryHandles::Release(HandledDirectory& dir) {
    --dir.users;
    CloseIfUnused(dir);
    if (open_.size() > capacity_) {
        MakeRoom();  // more were in use at once than the set may keep
    }
}

void DirectoryHandles::Adopt(HandledDirectory& dir, int fd) {
    dir.fd = fd;
    dir.last_use = ++tick_;
    dir.open_slot = open_.size();
    open_.push_back(&dir);
    MakeRoom();
}

bool DirectoryHandles::WorkOver(HandledDirectory& dir) {
    if (dir.work_ahead > 0 && --dir.work_ahead == 0) {
        CloseIfUnused(dir);
    }
    return dir.work_ahead == 0;
}

void DirectoryHandles::Retire(HandledDirectory& dir) {
    dir.retired = true;
    dir.pinned = false;
    CloseIfUnused(dir);
}

std::size_t DirectoryHandles::CloseUnused() {
    std::size_t closed = 0;
    for (std::size_t i = open_.size(); i-- > 0;) {
        if (i < open_.size() && open_[i]->users == 0 && !open_[i]->pinned) {
            Close(*open_[i]);
            ++closed;
        }
    }
    return closed;
}

void DirectoryHandles::CloseIfUnused(HandledDirectory& dir) {
    if (dir.fd >= 0 && dir.users == 0 && !dir.pinned && (dir.retired || dir.work_ahead == 0)) {
        Close(dir);
    }
}

// Gives up the handles used longest ago while the set holds more than it may; handles in use
// stay.
void DirectoryHandles::MakeRoom() {
    while (open_.size() > capacity_) {
        HandledDirectory* oldest = nullptr;
        for (HandledDirectory* dir : open_) {
            if (dir->users == 0 && !dir->pinned &&
                (oldest == nullptr || dir->last_use < oldest->last_use)) {
                oldest = dir;
            }
        }
        if (oldest == nullptr) {
            return;
        }
        Close(*oldest);
    }
}

void DirectoryHandles::Close(HandledDirectory& dir) {
    close(dir.fd);
    dir.fd = -1;
    HandledDirectory* last = open_.back();
    open_[dir.open_slot] = last;
    last->open_slot = dir.open_slot;
    open_.pop_back();
}

int OpenSubdirectory(int parent_fd, const std::string& name) {
    return openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool OutOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE;
}

}  // namespace dos::walk
