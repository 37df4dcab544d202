#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// The DOS directory search of "*.*" in one directory, with every attribute, read through the
// directory's handle: the entries come in byte order of their names, without "." and "..".
// Only directories and regular files are reported: FIFOs, sockets and devices (which DOS never
// had, and whose opening can block) are passed over, and so are symbolic links to directories,
// so that a walk always ends. A link to a regular file is a file. The directory is read
// completely when the search is made, from a handle just opened; the handle stays open and is
// the caller's.
class DirSearch {
  public:
    explicit DirSearch(int dir_fd);

    // False when the directory could not be read: the search then has no entries.
    bool ok() const { return ok_; }
    std::size_t size() const { return slots_.size(); }
    std::string_view name(std::size_t i) const {
        return std::string_view(names_).substr(slots_[i].offset, slots_[i].length);
    }
    bool directory(std::size_t i) const { return slots_[i].directory; }

  private:
    // The names live in one buffer and only small records are sorted, which keeps the search of
    // a large directory cheap.
    struct Slot {
        std::uint32_t offset;
        std::uint32_t length;
        bool directory;
    };
    std::string names_;
    std::vector<Slot> slots_;
    bool ok_ = false;
};

// Opens a directory for a search by its path ("" is the current directory), also when the path
// is longer than the system takes in one piece; -1 when it cannot be opened.
int OpenDirectory(const std::string& path);

// What the DOS search record holds about a file besides its name; read only for the files a
// program shows, so a walk needs no status call for the others.
struct FileDetails {
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // Unix time of the last change
};

// The details of the file `name` in the directory whose handle is `dir_fd` (a link: its target).
std::optional<FileDetails> ReadFileDetails(int dir_fd, std::string_view name);

}  // namespace dos
