#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menu_commands.h"
#include "platform.h"
#include "settings_form.h"

namespace klw {

// The settings store: the settings file (KLOCKWRD.INI in the Windows directory) read and written
// key by key through the profile layer, and the two entries of WIN.INI the program touches.
// Texts are code page 1252 bytes, as in the files.

// Where the store reads and writes.
struct SettingsFiles {
    std::filesystem::path settingsFile;      // Windows directory + SettingsFileName
    std::filesystem::path windowsDirectory;  // holds WIN.INI
    std::string modulePath;                  // the running program file, a host path
    std::filesystem::path autostartEntry;    // the desktop entry kept in step with the start line
};

// The integer form of the settings file: leading blanks, an optional sign, then decimal digits or
// "$" and hexadecimal digits, and nothing after them; the value must fit in 32 signed bits.
std::optional<std::int32_t> ParseSettingInteger(std::string_view text);

// The key's integer (its low 16 bits), or the default for an empty or malformed value.
std::int16_t ReadIntSetting(std::string_view section, std::string_view key,
                            std::int16_t defaultValue, const std::filesystem::path& file);
// 1 for exactly "Ja", 0 for exactly "Nein", else the default.
std::uint16_t ReadYesNoSetting(std::string_view section, std::string_view key,
                               std::uint16_t defaultValue, const std::filesystem::path& file);
void WriteIntSetting(std::string_view section, std::string_view key, int value,
                     const std::filesystem::path& file);
void WriteYesNoSetting(std::string_view section, std::string_view key, std::uint16_t flag,
                       const std::filesystem::path& file);

// Reads every setting once at start, with the defaults of a missing file. The ranges of the
// SpinRange values are not stored and stay as they are.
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

// The words of a text separated by blanks (20 hex only); runs of blanks count as one. Every
// word is returned whole, however many and however long.
std::vector<std::string> SplitWords(std::string_view text);

// The start line without any word naming this program (same base name, ignoring case), with the
// program's own path appended when autostart is set; every word followed by one blank.
std::string RebuildStartLine(std::string_view line, std::string_view ownPath, bool autostart);

// Rewrites WIN.INI [windows] load= and keeps the desktop autostart entry in step with it.
void UpdateStartLine(bool autostart, const SettingsFiles& files);

// The colour dialog: the initial colour and the custom colours in, the chosen colour out, or
// nothing when the user cancels. It may change the custom colours.
class ColourChooser {
  public:
    virtual ~ColourChooser() = default;
    virtual std::optional<ColourValue> Choose(ColourValue initial, CustomColours& custom) = 0;
};

// Lets the user pick the colour of one palette entry for a colour command (14..17). For the
// background the desktop colour of WIN.INI [Colors] Background is offered as custom colour 0.
// Returns true when the palette entry changed; the caller then saves the colours and redraws.
bool ChooseItemColour(unsigned command, ClockPalette& palette, CustomColours& custom,
                      const std::filesystem::path& windowsDirectory, ColourChooser& chooser,
                      MessageBoxService& boxes);

}  // namespace klw
