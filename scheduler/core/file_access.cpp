/*
 * Reads, replaces and copies whole files through POSIX calls and turns failures into stream status
 * codes. A replacement writes a locked temporary file beside the target, syncs it, renames it over
 * the target and only then closes it. RemoveInterruptedSaves relies on that lock: a leftover is
 * deleted only if its lock can be taken. Both sides build the temporary's name with
 * TemporaryPrefix, so the pattern has to stay the same for creating and cleaning up.
 */
#include "file_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>

namespace klw {
namespace {

// "/data/list.dat" gives "/data", "/list.dat" gives "/", and a bare "list.dat" gives ".".
std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Where the temporary files of a file's saves lie and how their names begin: ".NAME." beside it.
std::string TemporaryPrefix(const std::string& target) {
    return CompanionPath(target, "");
}

}  // namespace

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool FileDescriptor::Close() {
    const int fd = fd_;
    // Cleared before the close, so the destructor cannot close the number a second time after
    // another open has reused it.
    fd_ = -1;
    // A descriptor that is already closed, or was never open, counts as success.
    return fd < 0 || ::close(fd) == 0;
}

StreamStatus StatusOfWriteError(int error) {
    return (error == ENOSPC || error == EFBIG || error == EDQUOT) ? kStreamWriteError
                                                                  : kStreamError;
}

StreamStatus WriteAllBytes(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes: if 60 of 100 are taken, the next call offers
        // the 40 from offset 60 on.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return StatusOfWriteError(errno);
        }
        if (n == 0) {
            // Taking no bytes without an error would make the loop run forever, so it is reported
            // like a full disk.
            return kStreamWriteError;
        }
        done += static_cast<std::size_t>(n);
    }
    return kStreamOk;
}

bool CutBackTo(int fd, std::uint64_t size) {
    // The descriptor's offset stays where it was; a caller that goes on writing without append
    // mode has to set it back itself.
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}

std::string FollowLink(const std::string& path) {
    char resolved[PATH_MAX];
    struct stat st {};
    // lstat looks at the link itself, where stat would already show its target. If the target
    // cannot be resolved, as with a dangling link, the name is returned unchanged.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        ::realpath(path.c_str(), resolved) != nullptr) {
        return resolved;
    }
    return path;
}

std::string CompanionPath(const std::string& target, std::string_view suffix) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is used:
    // "list.dat" with suffix "x" becomes "./.list.dat.x". A suffix of exactly six letters or
    // digits would look like a save's temporary file to RemoveInterruptedSaves.
    return DirectoryOf(target) + "/." + target.substr(target.rfind('/') + 1) + "." +
           std::string(suffix);
}

bool MakeMissingDirectory(const std::string& directory) {
    struct stat st {};
    if (::stat(directory.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode);
    }
    const std::string parent = DirectoryOf(directory);
    if (parent != directory && parent != "." && parent != "/") {
        // The result can be ignored: if the parent could not be made, the mkdir below fails too.
        MakeMissingDirectory(parent);
    }
    // EEXIST means that something of that name appeared since the first stat; it counts if it is a
    // directory.
    return ::mkdir(directory.c_str(), 0700) == 0 ||
           (errno == EEXIST && ::stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

std::uint64_t CheckSum(const void* bytes, std::size_t size) {
    std::uint64_t hash = 14695981039346656037ull;
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) {
        // FNV-1a needs the XOR before the multiplication. The product wraps modulo 2^64, and empty
        // input returns the start value.
        hash ^= p[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    // stat follows links, so a dangling link counts as not existing, as does a path that cannot be
    // examined.
    return ::stat(path.c_str(), &st) == 0;
}

bool IsWriteProtected(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return false;  // a missing file is not protected; creating it may still fail
    }
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return true;
    }
    // Nothing is written or truncated here. O_NONBLOCK keeps the open from waiting when the name
    // is a FIFO without a reader.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return true;
    }
    ::close(fd);
    return false;
}

std::optional<std::vector<std::uint8_t>> ReadBoundedFileBytes(const std::string& path,
                                                              bool forWriting, std::size_t limit,
                                                              std::uint64_t* fileSize) {
    if (forWriting && IsWriteProtected(path)) {
        return std::nullopt;
    }
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    // Taken from the open file, not from the bytes read, so a caller can tell that the limit cut
    // the content off.
    if (fileSize != nullptr) {
        *fileSize = static_cast<std::uint64_t>(st.st_size);
    }
    std::vector<std::uint8_t> bytes;
    // Only a size hint: the loop reads until the end or the limit, even if the file grows or
    // shrinks meanwhile.
    bytes.reserve(std::min(limit, static_cast<std::size_t>(st.st_size)));
    std::uint8_t buffer[65536];
    while (bytes.size() < limit) {
        // Each request is cut to what the limit leaves: with a limit of 100000, a full first read
        // of 65536 is followed by one of at most 34464.
        const ssize_t n = ::read(fd.get(), buffer, std::min(sizeof buffer, limit - bytes.size()));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // The bytes read so far are dropped, so a caller never takes part of a file for the
            // whole.
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

void ReportFileSizeLimitAsFullDisk() {
    // An ignored signal stays ignored across exec, so programs started afterwards inherit this
    // unless it is reset for them.
    std::signal(SIGXFSZ, SIG_IGN);
}

SaveTemporary CreateSaveTemporary(const std::string& target) {
    const std::string pattern = TemporaryPrefix(target) + "XXXXXX";
    // A start-up that found the new file before its lock was taken removes it: take another.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // A fresh copy for each attempt, because mkostemp overwrites the six X characters in
        // place.
        std::string name = pattern;
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            return {};
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The caller now owns the descriptor, and closing it gives up the lock.
            return {fd, name};
        }
        ::close(fd);
    }
    return {};
}

void RemoveInterruptedSaves(const std::string& path) {
    // ReplaceFile puts its temporary files beside the link's target, so the search has to start
    // from there as well.
    const std::string prefix = TemporaryPrefix(FollowLink(path));
    const std::string directory = DirectoryOf(prefix);
    const std::string namePrefix = prefix.substr(prefix.rfind('/') + 1);
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* item = ::readdir(dir)) {
        const std::string name = item->d_name;
        // For "list.dat", ".list.dat.a1B2c3" matches, while ".list.dat.lock" is left alone because
        // its ending is too short.
        if (name.size() != namePrefix.size() + 6 ||
            name.compare(0, namePrefix.size(), namePrefix) != 0 ||
            !std::all_of(name.begin() + static_cast<long>(namePrefix.size()), name.end(),
                         [](unsigned char c) { return std::isalnum(c) != 0; })) {
            continue;
        }
        const std::string file = directory + "/" + name;
        // O_NOFOLLOW refuses a symbolic link of that name, and O_NONBLOCK avoids waiting on a
        // FIFO.
        FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        // A save may finish between the open and the lock. Its file then has the final name, the
        // lstat of the temporary name no longer finds it, and the finished file is not touched.
        struct stat opened {
        }, named{};
        // Only a regular file whose lock nobody holds, and still the one of that name.
        if (fd.get() >= 0 && ::fstat(fd.get(), &opened) == 0 && S_ISREG(opened.st_mode) &&
            ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && ::lstat(file.c_str(), &named) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
            ::unlink(file.c_str());
        }
    }
    ::closedir(dir);
}

StreamStatus ReplaceFile(const std::string& path, std::string_view bytes) {
    ReportFileSizeLimitAsFullDisk();
    const std::string target = FollowLink(path);
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    // Renaming over a device or a FIFO would put a plain file in its place.
    if (existed && !S_ISREG(old.st_mode)) {
        return kStreamInitError;
    }

    // A directory deleted while the program runs is made again, as start-up makes it.
    MakeMissingDirectory(DirectoryOf(target));
    const SaveTemporary temporary = CreateSaveTemporary(target);
    FileDescriptor fd(temporary.fd);
    const std::string& temp = temporary.path;
    if (fd.get() < 0) {
        return kStreamInitError;
    }
    // mkstemp makes the file private; a new file gets the usual mode under the umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022 a new file gets 0644. The mode is set before the rename, so the target
    // never shows up with mkstemp's private mode.
    const mode_t mode = existed ? (old.st_mode & 07777) : (0666 & ~mask);
    StreamStatus status = ::fchmod(fd.get(), mode) == 0 ? kStreamOk : kStreamError;
    if (status == kStreamOk) {
        status = WriteAllBytes(fd.get(), bytes);
    }
    // The data must be on disk before the rename, else a crash could leave the target's name on an
    // incomplete file.
    if (status == kStreamOk && ::fsync(fd.get()) != 0) {
        status = StatusOfWriteError(errno);
    }
    // Replaces the name in one step, which rename can do only within one file system; hence a
    // temporary file in the same directory.
    if (status == kStreamOk && ::rename(temp.c_str(), target.c_str()) != 0) {
        status = kStreamError;
    }
    // Closed only now: the lock that keeps start-up's clean-up away from a save's temporary file
    // goes with the descriptor, and must last until the file has its final name.
    if (!fd.Close() && status == kStreamOk) {
        status = StatusOfWriteError(errno);
    }
    // If only the close failed, the rename has already happened: the unlink finds no such name,
    // and the new file stays although a failure is returned.
    if (status != kStreamOk) {
        ::unlink(temp.c_str());
    }
    return status;
}

StreamStatus CopyToNewFile(const std::string& source, const std::string& name) {
    ReportFileSizeLimitAsFullDisk();
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return kStreamError;
    }
    FileDescriptor out(
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777));
    if (out.get() < 0) {
        // A code of its own, which KeepDamagedListFile uses to recognise a name that was taken
        // meanwhile.
        return kStreamInitError;
    }
    StreamStatus status = kStreamOk;
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            status = n < 0 ? kStreamError : kStreamOk;
            break;
        }
        status = WriteAllBytes(out.get(), std::string_view(reinterpret_cast<const char*>(buffer),
                                                           static_cast<std::size_t>(n)));
        if (status != kStreamOk) {
            break;
        }
    }
    if (status == kStreamOk && ::fsync(out.get()) != 0) {
        status = StatusOfWriteError(errno);
    }
    // Closed by hand because some file systems report a failed write only at the close, and the
    // destructor would drop that result.
    if (!out.Close() && status == kStreamOk) {
        status = StatusOfWriteError(errno);
    }
    // O_EXCL proved that this call made the file, so a partial copy can be removed without
    // touching anyone else's.
    if (status != kStreamOk) {
        ::unlink(name.c_str());
    }
    return status;
}

}  // namespace klw
