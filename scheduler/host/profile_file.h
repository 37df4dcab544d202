#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace klw {

// Profile (INI) files read and written one key at a time, as the original platform's profile
// functions do. The file is code page 1252 bytes: [section] lines and key=value lines, lines
// ending in CR LF (a bare LF is read too), ';' starting a comment line. Section and key names are
// matched without regard to case (code page 1252 letters included) and with surrounding blanks
// ignored; the first matching section and the first matching key in it count. Nothing is cached:
// every call reads the file anew; a ProfileReader reads it once for many keys.

inline constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

// The value of the key with surrounding blanks and tabs removed and one pair of enclosing double
// or single quotes dropped, cut to at most maxChars bytes; defaultValue (cut the same way) when
// the file, the section or the key is missing.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t maxChars,
                                    const std::filesystem::path& file);

// A profile file read once, for reading many keys at one time (the settings at start): Get answers
// as GetPrivateProfileString does, for the file as it was when read.
class ProfileReader {
  public:
    explicit ProfileReader(const std::filesystem::path& file);
    ~ProfileReader();
    ProfileReader(const ProfileReader&) = delete;
    ProfileReader& operator=(const ProfileReader&) = delete;

    std::string Get(std::string_view section, std::string_view key, std::string_view defaultValue,
                    std::size_t maxChars) const;

  private:
    struct Index;
    std::optional<std::string> bytes_;
    std::unique_ptr<Index> index_;  // its sections and keys, views into bytes_
};

// Sets key=value in the section. An existing key line is replaced in place (keeping the key's
// spelling in the file); a new key goes after the last non-blank line of its section; a new
// section is appended at the end of the file, after an empty line. Every other byte of the file
// stays as it was. A value is cut at a line break, which would otherwise end the key line. The
// file and its directory are created when missing. Returns false when the file could not be
// written (the original platform's callers do not check it).
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::filesystem::path& file);

// The system profile WIN.INI in the given Windows directory.
std::filesystem::path SystemProfilePath(const std::filesystem::path& windowsDirectory);

std::string GetProfileString(std::string_view section, std::string_view key,
                             std::string_view defaultValue, std::size_t maxChars,
                             const std::filesystem::path& windowsDirectory);
bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value,
                        const std::filesystem::path& windowsDirectory);

// Equality of two names ignoring case, letters of code page 1252 included (ü and Ü, ÿ and Ÿ).
bool NamesEqualIgnoringCase(std::string_view a, std::string_view b);

}  // namespace klw
