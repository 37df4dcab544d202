/*
 * Reads a whole directory through its handle with getdents64, sorts each entry into file,
 * directory or neither, and orders the kept ones by the bytes of their names. The constructor
 * gathers the names in one string and sorts small slots that point into it; a status call is made
 * only for links and entries of unknown type. OpenDirectory supplies handles for paths of any
 * length, and ReadFileDetails fetches size and time later, relative to a directory's handle.
 */
#include "dir_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace dos {
namespace {

// The kind of an entry whose type the directory did not settle (links, unknown types).
enum class Kind { File, Directory, Other };

// An unknown type is first examined without following links, so only an entry that is itself a
// directory counts as one. Links, known or just discovered, go on to the second call, which
// follows them. A dangling link, or an entry deleted since it was read, makes a call fail and is
// passed over.
Kind KindByStat(int dir_fd, const char* name, unsigned char d_type) {
    struct stat st {};
    if (d_type != DT_LNK) {
        if (fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return Kind::Other;
        }
        if (S_ISDIR(st.st_mode)) {
            return Kind::Directory;
        }
        if (S_ISREG(st.st_mode)) {
            return Kind::File;
        }
        if (!S_ISLNK(st.st_mode)) {
            return Kind::Other;
        }
    }
    // A symbolic link: a file when it leads to a regular file, otherwise passed over.
    if (fstatat(dir_fd, name, &st, 0) != 0) {
        return Kind::Other;
    }
    return S_ISREG(st.st_mode) ? Kind::File : Kind::Other;
}

// Large reads of the directory: a few system calls even for thousands of entries.
constexpr std::size_t kReadSize = 64 * 1024;

}  // namespace

DirSearch::DirSearch(int dir_fd) {
    if (dir_fd < 0) {
        return;
    }
    // One buffer per thread serves every search, which keeps 64 KiB off the stack. The records are
    // read in place as dirent64, hence the alignment.
    alignas(dirent64) static thread_local std::array<char, kReadSize> buffer;
    for (;;) {
        const ssize_t got = getdents64(dir_fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return;
        }
        if (got == 0) {
            break;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* d = reinterpret_cast<const dirent64*>(buffer.data() + at);
            // Advanced before any `continue`, so that a skipped entry still moves on to the next
            // record.
            at += d->d_reclen;
            const char* name = d->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
                continue;
            }
            Kind kind = Kind::Other;
            if (d->d_type == DT_DIR) {
                kind = Kind::Directory;
            } else if (d->d_type == DT_REG) {
                kind = Kind::File;
            } else if (d->d_type == DT_LNK || d->d_type == DT_UNKNOWN) {
                kind = KindByStat(dir_fd, name, d->d_type);
            }
            if (kind != Kind::Other) {
                const std::size_t length = std::strlen(name);
                // The offset is the length of `names_` before the append, so the slot has to be
                // made first: after "b.txt" alone, the next name starts at 5. Offsets stay valid
                // when the string reallocates; pointers would not.
                slots_.push_back(Slot{static_cast<std::uint32_t>(names_.size()),
                                      static_cast<std::uint32_t>(length), kind == Kind::Directory});
                names_.append(name, length);
            }
        }
    }
    ok_ = true;
    // string_view compares bytes as unsigned values, which is byte order.
    const std::string_view names = names_;
    std::sort(slots_.begin(), slots_.end(), [names](const Slot& a, const Slot& b) {
        return names.substr(a.offset, a.length) < names.substr(b.offset, b.length);
    });
}

int OpenDirectory(const std::string& path) {
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    // PATH_MAX counts the terminating null, so a path of exactly that length already needs the
    // loop.
    if (path.size() < PATH_MAX) {
        return open(path.empty() ? "." : path.c_str(), kFlags);
    }
    // A longer path is opened piece by piece, each piece ending at a "/".
    int fd = open(path[0] == '/' ? "/" : ".", kFlags);
    std::size_t from = path.find_first_not_of('/');
    while (fd >= 0 && from < path.size()) {
        std::size_t to = std::min(path.size(), from + PATH_MAX - 1);
        if (to < path.size()) {
            const std::size_t slash = path.rfind('/', to);
            // No "/" beyond the start of the piece means that a single name fills the whole window
            // and cannot be split.
            if (slash == std::string::npos || slash <= from) {
                close(fd);
                errno = ENAMETOOLONG;
                return -1;
            }
            to = slash;
        }
        const std::string piece = path.substr(from, to - from);
        const int next = openat(fd, piece.c_str(), kFlags);
        close(fd);
        fd = next;
        // Repeated slashes are skipped because a piece beginning with "/" would make openat ignore
        // the handle and start at the root.
        from = path.find_first_not_of('/', to);
    }
    return fd;
}

std::optional<FileDetails> ReadFileDetails(int dir_fd, std::string_view name) {
    struct stat st {};
    if (fstatat(dir_fd, std::string(name).c_str(), &st, 0) != 0) {
        return std::nullopt;
    }
    return FileDetails{static_cast<std::uint64_t>(st.st_size),
                       static_cast<std::int64_t>(st.st_mtime)};
}

}  // namespace dos
