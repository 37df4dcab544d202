#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dos {

// One entry of a directory search. Only directories and regular files are reported: FIFOs,
// sockets and devices (which DOS never had, and whose opening can block) are passed over, and so
// are symbolic links to directories, so that a walk always ends. A link to a regular file is a
// file.
struct DirEntry {
    std::string name;
    bool directory = false;
};

// The DOS directory search of "*.*" in one directory, with every attribute: the entries come in
// byte order of their names, without "." and "..". A search of "/" leaves out the kernel's
// virtual file systems (/proc, /sys, /dev, /run). The directory is read completely when the search
// starts, so a deep walk holds no open directories.
class DirSearch {
  public:
    // `dir` is empty (the current directory) or ends in "/".
    explicit DirSearch(const std::string& dir);

    // False when the directory could not be read: the search then has no entries.
    bool ok() const { return ok_; }
    // The next entry, or nothing when the search reports no more entries.
    bool Next(DirEntry& entry);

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
    std::size_t next_ = 0;
    bool ok_ = false;
};

// What the DOS search record holds about a file besides its name; read only for the files a
// program shows, so a walk needs no status call for the others.
struct FileDetails {
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // Unix time of the last change
};

std::optional<FileDetails> ReadFileDetails(const std::string& path);

}  // namespace dos
