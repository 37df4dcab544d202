#include "file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace klw {

namespace fs = std::filesystem;

std::optional<std::string> ReadWholeFile(const fs::path& file) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

namespace {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

bool WriteFileReplacing(const fs::path& file, std::string_view bytes) {
    std::error_code error;
    fs::path target = file;
    if (fs::is_symlink(target, error)) {
        target = fs::weakly_canonical(target, error);
        if (error) {
            return false;
        }
    }
    const fs::path directory = target.parent_path();
    if (!directory.empty()) {
        fs::create_directories(directory, error);
        if (error) {
            return false;
        }
    }
    std::optional<fs::perms> oldPermissions;
    if (const auto status = fs::status(target, error); !error && fs::exists(status)) {
        oldPermissions = status.permissions();
    }

    std::string temporary = (directory / (target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    bool ok = WriteAll(fd, bytes);
    ok = (::fsync(fd) == 0) && ok;
    ok = (::close(fd) == 0) && ok;
    if (ok) {
        // mkstemp makes the file private; a new file gets the usual mode under the umask.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        const auto mode = oldPermissions.value_or(static_cast<fs::perms>(0666 & ~mask));
        fs::permissions(temporary, mode, error);
        ok = !error && ::rename(temporary.c_str(), target.c_str()) == 0;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
    }
    return ok;
}

}  // namespace klw
