/*
 * Reads and replaces whole files by preparing the path and leaving the actual input and output to
 * the functions of file_access.h.
 */
#include "file_write.h"

#include <system_error>

#include "file_access.h"

namespace klw {

namespace fs = std::filesystem;

std::optional<std::string> ReadFileText(const fs::path& file) {
    const auto bytes = ReadBoundedFileBytes(file.string(), /*forWriting=*/false);
    if (!bytes) {
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

bool WriteFileReplacing(const fs::path& file, std::string_view bytes) {
    std::error_code error;
    fs::path target = file;
    // The link is resolved first because a rename onto it would replace the link itself.
    if (fs::is_symlink(target, error)) {
        target = fs::weakly_canonical(target, error);
        if (error) {
            return false;
        }
    }
    // A bare file name has no parent path, so there is nothing to create.
    if (const fs::path directory = target.parent_path(); !directory.empty()) {
        fs::create_directories(directory, error);
        if (error) {
            return false;
        }
    }
    return ReplaceFile(target.string(), bytes) == kStreamOk;
}

}  // namespace klw
