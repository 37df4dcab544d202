#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace klw {

// The whole file as text (its bytes in a string, for the profile and autostart files), or nothing
// when it cannot be read (missing, a directory, no permission). The list file, which must also be
// writable and is read only up to its largest size, goes through ReadBoundedFileBytes.
std::optional<std::string> ReadFileText(const std::filesystem::path& file);

// Replaces the file's content through ReplaceFile (file_access.h): a temporary file beside it is
// renamed over the old one, so a failed write leaves the old file whole. Missing directories
// of the path are created. A symbolic link is followed: its target is replaced, the link stays.
// The old file's permission bits are kept. Returns false when the file could not be written.
bool WriteFileReplacing(const std::filesystem::path& file, std::string_view bytes);

}  // namespace klw
