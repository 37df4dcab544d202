#include "dir_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace dos {
namespace {

bool IsVirtualFileSystemOfRoot(std::string_view name) {
    constexpr std::array<std::string_view, 4> kPruned = {"dev", "proc", "run", "sys"};
    return std::find(kPruned.begin(), kPruned.end(), name) != kPruned.end();
}

// The kind of an entry whose type readdir did not settle (links, unknown types).
enum class Kind { File, Directory, Other };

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

}  // namespace

DirSearch::DirSearch(const std::string& dir) {
    DIR* handle = opendir(dir.empty() ? "." : dir.c_str());
    if (handle == nullptr) {
        return;
    }
    ok_ = true;
    const bool root = dir == "/";
    const int dir_fd = dirfd(handle);
    while (const dirent* d = readdir(handle)) {
        const char* name = d->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
            continue;
        }
        if (root && IsVirtualFileSystemOfRoot(name)) {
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
            slots_.push_back(Slot{static_cast<std::uint32_t>(names_.size()),
                                  static_cast<std::uint32_t>(length), kind == Kind::Directory});
            names_.append(name, length);
        }
    }
    closedir(handle);
    // string_view compares bytes as unsigned values, which is byte order.
    const std::string_view names = names_;
    std::sort(slots_.begin(), slots_.end(), [names](const Slot& a, const Slot& b) {
        return names.substr(a.offset, a.length) < names.substr(b.offset, b.length);
    });
}

bool DirSearch::Next(DirEntry& entry) {
    if (next_ >= slots_.size()) {
        return false;
    }
    const Slot& slot = slots_[next_++];
    entry.name.assign(names_, slot.offset, slot.length);
    entry.directory = slot.directory;
    return true;
}

std::optional<FileDetails> ReadFileDetails(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return FileDetails{static_cast<std::uint64_t>(st.st_size),
                       static_cast<std::int64_t>(st.st_mtime)};
}

}  // namespace dos
