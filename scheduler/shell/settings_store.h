#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"
#include "profile_file.h"
#include "settings_form.h"

namespace klw {

// The settings store: the settings file (KLOCKWRD.INI in the Windows directory) read and written
// key by key through the profile layer. The two entries of WIN.INI the program touches have
// files of their own: the start line (start_line.h) and the desktop colour that the colour
// choice offers (colour_choice.h). Texts are code page 1252 bytes, as in the files.

// Where the store reads and writes.
struct SettingsFiles {
    std::filesystem::path settingsFile;      // Windows directory + SettingsFileName
    std::filesystem::path windowsDirectory;  // holds WIN.INI
    std::string modulePath;                  // the running program file, a host path
    std::filesystem::path autostartEntry;    // the desktop entry kept in step with the start line
};

// The key's integer (its low 16 bits), or the default for an empty or malformed value.
std::int16_t ReadIntSetting(std::string_view section, std::string_view key,
                            std::int16_t defaultValue, const std::filesystem::path& file);
std::int16_t ReadIntSetting(std::string_view section, std::string_view key,
                            std::int16_t defaultValue, const ProfileReader& profile);
// 1 for exactly "Ja", 0 for exactly "Nein", else the default.
std::uint16_t ReadYesNoSetting(std::string_view section, std::string_view key,
                               std::uint16_t defaultValue, const std::filesystem::path& file);
std::uint16_t ReadYesNoSetting(std::string_view section, std::string_view key,
                               std::uint16_t defaultValue, const ProfileReader& profile);
void WriteIntSetting(std::string_view section, std::string_view key, int value,
                     const std::filesystem::path& file);
void WriteYesNoSetting(std::string_view section, std::string_view key, std::uint16_t flag,
                       const std::filesystem::path& file);

// Reads every setting at start, the file once, with the defaults of a missing file. The ranges of
// the SpinRange values are not stored and stay as they are.
void LoadSettings(SettingsForm& form, ClockPalette& palette, IconPosition& position,
                  const std::filesystem::path& settingsFile);

// Writes the settings record after a confirmed change in the settings dialog, then the start
// line. iconOrigin is the screen position of the icon's client area now; it is written only
// while the position is remembered.
void SaveSettings(const SettingsForm& form, IconPosition iconOrigin, const SettingsFiles& files,
                  CursorService& cursors);

// Writes the twelve colour keys.
void SaveColours(const ClockPalette& palette, const std::filesystem::path& settingsFile,
                 CursorService& cursors);

}  // namespace klw
