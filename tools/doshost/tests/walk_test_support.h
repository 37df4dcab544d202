#pragma once

// Helpers of the tests of walks, here and in the end-to-end tests: trees deeper than a path can
// name, and mounts of the test's own.

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace dos {

// Removes a directory tree through handles, so that no path length limits it.
inline void RemoveTreeAt(int parent, const char* name) {
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        std::vector<std::string> names;
        if (DIR* dir = fdopendir(dup(fd))) {
            while (const dirent* d = readdir(dir)) {
                if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) {
                    names.emplace_back(d->d_name);
                }
            }
            closedir(dir);
        }
        for (const std::string& entry : names) {
            if (unlinkat(fd, entry.c_str(), 0) != 0) {
                RemoveTreeAt(fd, entry.c_str());
            }
        }
        close(fd);
    }
    unlinkat(parent, name, AT_REMOVEDIR);
}

inline void RemoveTree(const std::string& path) {
    RemoveTreeAt(AT_FDCWD, path.c_str());
}

// A new empty directory for a test, named after `prefix`; its path ends in "/". Empty when it
// cannot be made.
inline std::string MakeTestDirectory(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + prefix + ".XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern + "/" : std::string();
}

// Makes the mounts of this test process its own, so that a test's mounts vanish with it; false,
// with the reason, where the system does not allow it.
inline bool PrivateMounts(std::string& why) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = std::string("no mounts of its own for the test: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// A mount for the life of the object (in the private mounts): a bind mount when `type` is
// empty. Mounts made one after the other go in the other order.
class Mount {
  public:
    Mount(const std::string& source, const std::string& target, const std::string& type = "")
        : target_(target) {
        ok_ = mount(source.c_str(), target.c_str(), type.empty() ? nullptr : type.c_str(),
                    type.empty() ? MS_BIND : 0, nullptr) == 0;
        if (!ok_) {
            error_ = "cannot mount " + target + ": " + std::strerror(errno);
        }
    }
    ~Mount() {
        if (ok_) {
            umount2(target_.c_str(), MNT_DETACH);
        }
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

  private:
    std::string target_;
    bool ok_ = false;
    std::string error_;
};

// Lowers the limit of open files for the life of the object.
class FileLimit {
  public:
    explicit FileLimit(rlim_t limit) {
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lower = saved_;
        lower.rlim_cur = limit;
        setrlimit(RLIMIT_NOFILE, &lower);
    }
    ~FileLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
    FileLimit(const FileLimit&) = delete;
    FileLimit& operator=(const FileLimit&) = delete;

  private:
    rlimit saved_{};
};

// Holds descriptors open for the life of the object (or until Release), as a parent's left to
// a program: all but `left` of those the limit allows.
class HeldDescriptors {
  public:
    explicit HeldDescriptors(std::size_t left) {
        std::vector<int> taken;
        for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
            taken.push_back(fd);
        }
        for (std::size_t i = 0; i < left && !taken.empty(); ++i) {
            close(taken.back());
            taken.pop_back();
        }
        fds_ = std::move(taken);
    }
    ~HeldDescriptors() { Release(); }
    HeldDescriptors(const HeldDescriptors&) = delete;
    HeldDescriptors& operator=(const HeldDescriptors&) = delete;

    void Release() {
        for (const int fd : fds_) {
            close(fd);
        }
        fds_.clear();
    }

  private:
    std::vector<int> fds_;
};

}  // namespace dos
