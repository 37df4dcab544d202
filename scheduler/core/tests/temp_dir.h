/*
 * Gives tests a scratch directory that lives as long as its TempDir object, and helpers that read
 * or write a whole file in one call.
 */
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace klw::testing {

// A fresh directory, removed with everything in it (write bits restored first).
class TempDir {
  public:
    // In `base`, or the temporary directory.
    explicit TempDir(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        // mkdtemp overwrites the six X in place with a unique ending, so it needs a writable
        // string of its own.
        std::string pattern = (base / "klw-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    // A copy would remove the same directory a second time.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ec;
        for (const auto& item : std::filesystem::recursive_directory_iterator(path_, ec)) {
            // The rights are added before the loop steps on, since that step opens the directory
            // just visited, and a directory without write permission would keep its files from
            // being removed.
            std::filesystem::permissions(item.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
        std::filesystem::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// /dev/shm when it is there, else the temporary directory.
inline std::filesystem::path MemoryFileSystemOrTemp() {
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    // With the error code, a missing /dev/shm yields false instead of an exception.
    return std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteText(const std::string& path, const std::string& text) {
    // Opening truncates, so earlier content is replaced.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace klw::testing
