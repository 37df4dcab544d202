/*
 * Carries the clock's settings and colours between memory and an INI file. Loading builds one
 * ProfileReader and takes each value from it, falling back to defaults held in tables that run
 * parallel to the section tables; saving writes key by key straight to the file. Both directions
 * walk kHands and kColourSections, so a renamed key or reordered row changes reading and writing
 * together. Hands, flags and icon position are saved by SaveSettings, which then updates the start
 * line, while colours are saved separately by SaveColours.
 */
#include "settings_store.h"

#include <array>

#include "profile_file.h"
#include "setting_integer.h"
#include "start_line.h"

namespace klw {

namespace {

// Section and key names, code page 1252.
constexpr std::string_view kHourSection = "Stundenzeiger";
constexpr std::string_view kMinuteSection = "Minutenzeiger";
constexpr std::string_view kSecondSection = "Sekundenzeiger";
constexpr std::string_view kBackgroundSection = "Hintergrund";
constexpr std::string_view kGeneralSection = "Allgemeines";
constexpr std::string_view kRed = "Rot";
// The hex escape ends at "n" because that is no hexadecimal digit. A following letter from a to f
// would be swallowed into the escape, and the literal would have to be split there.
constexpr std::string_view kGreen = "Gr\xFCn";
constexpr std::string_view kBlue = "Blau";
constexpr std::string_view kStart = "Anfang";
constexpr std::string_view kEnd = "Ende";
constexpr std::string_view kWidth = "St\xE4rke";
constexpr std::string_view kStyle = "Darstellung";
constexpr std::string_view kShow = "Anzeigen";
constexpr std::string_view kLine = "Linie";
constexpr std::string_view kTriangle = "Dreieck";
constexpr std::string_view kYes = "Ja";
constexpr std::string_view kNo = "Nein";
constexpr std::string_view kTray = "Infobereich";

// The index doubles as the index into palette.Entries and kDefaultColours, so the order hour,
// minute, second, background must stay the same in all three.
constexpr std::array<std::string_view, 4> kColourSections = {kHourSection, kMinuteSection,
                                                             kSecondSection, kBackgroundSection};

// Ties a hand's section to its fields in SettingsForm through member pointers, so that one loop
// body serves all three hands on loading and saving.
struct HandKeys {
    std::string_view section;
    SpinRange SettingsForm::*start;
    SpinRange SettingsForm::*end;
    SpinRange SettingsForm::*width;
    std::uint16_t SettingsForm::*line;
    std::uint16_t SettingsForm::*triangle;
};

constexpr std::array<HandKeys, 3> kHands = {{
    {kHourSection, &SettingsForm::HourStart, &SettingsForm::HourEnd, &SettingsForm::HourWidth,
     &SettingsForm::HourLine, &SettingsForm::HourTriangle},
    {kMinuteSection, &SettingsForm::MinuteStart, &SettingsForm::MinuteEnd,
     &SettingsForm::MinuteWidth, &SettingsForm::MinuteLine, &SettingsForm::MinuteTriangle},
    {kSecondSection, &SettingsForm::SecondStart, &SettingsForm::SecondEnd,
     &SettingsForm::SecondWidth, &SettingsForm::SecondLine, &SettingsForm::SecondTriangle},
}};

struct HandDefaults {
    std::int16_t start, end, width;
};
// Row i belongs to kHands[i]. The hour hand ends at 13, the other two at 17.
constexpr std::array<HandDefaults, 3> kHandDefaults = {{{-5, 13, 1}, {-5, 17, 1}, {-5, 17, 1}}};

constexpr std::array<std::array<std::uint8_t, 3>, 4> kDefaultColours = {
    {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {127, 127, 127}}};

}  // namespace

// Builds a reader for this single value. Code that needs several keys should build one reader and
// pass it to the other overload, as LoadSettings does.
std::int16_t ReadIntSetting(std::string_view section, std::string_view key,
                            std::int16_t defaultValue, const std::filesystem::path& file) {
    return ReadIntSetting(section, key, defaultValue, ProfileReader(file));
}

std::int16_t ReadIntSetting(std::string_view section, std::string_view key,
                            std::int16_t defaultValue, const ProfileReader& profile) {
    // With "" as the fallback, a missing key and an empty value look the same, and both give the
    // default.
    const std::string text = profile.Get(section, key, "", 127);
    if (text.empty()) {
        return defaultValue;
    }
    const auto value = ParseSettingInteger(text);
    if (!value) {
        return defaultValue;
    }
    // Larger values wrap instead of being clamped: 40000 becomes -25536 and 70000 becomes 4464.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(*value & 0xFFFF));
}

std::uint16_t ReadYesNoSetting(std::string_view section, std::string_view key,
                               std::uint16_t defaultValue, const std::filesystem::path& file) {
    return ReadYesNoSetting(section, key, defaultValue, ProfileReader(file));
}

std::uint16_t ReadYesNoSetting(std::string_view section, std::string_view key,
                               std::uint16_t defaultValue, const ProfileReader& profile) {
    const std::string text = profile.Get(section, key, "", 80);
    // The comparison is case-sensitive, so "ja" or "JA" counts as neither answer and gives the
    // default.
    if (text == kYes) {
        return 1;
    }
    if (text == kNo) {
        return 0;
    }
    return defaultValue;
}

void WriteIntSetting(std::string_view section, std::string_view key, int value,
                     const std::filesystem::path& file) {
    WritePrivateProfileString(section, key, std::to_string(value), file);
}

void WriteYesNoSetting(std::string_view section, std::string_view key, std::uint16_t flag,
                       const std::filesystem::path& file) {
    // Any nonzero flag is stored as the same word, so a flag of 2 comes back as 1.
    WritePrivateProfileString(section, key, flag != 0 ? kYes : kNo, file);
}

void LoadSettings(SettingsForm& form, ClockPalette& palette, IconPosition& position,
                  const std::filesystem::path& settingsFile) {
    const ProfileReader settings(settingsFile);
    for (std::size_t i = 0; i < kColourSections.size(); ++i) {
        PaletteEntry& entry = palette.Entries[i];
        const auto& defaults = kDefaultColours[i];
        // Components wrap to their low byte: 256 loads as 0 and -1 as 255. The earlier cut to 16
        // bits leaves those 8 bits untouched.
        entry.Red = LowByte(ReadIntSetting(kColourSections[i], kRed, defaults[0], settings));
        entry.Green = LowByte(ReadIntSetting(kColourSections[i], kGreen, defaults[1], settings));
        entry.Blue = LowByte(ReadIntSetting(kColourSections[i], kBlue, defaults[2], settings));
        entry.Flags = 1;
    }
    for (std::size_t i = 0; i < kHands.size(); ++i) {
        const HandKeys& hand = kHands[i];
        const HandDefaults& defaults = kHandDefaults[i];
        (form.*hand.start).Position =
            ReadIntSetting(hand.section, kStart, defaults.start, settings);
        (form.*hand.end).Position = ReadIntSetting(hand.section, kEnd, defaults.end, settings);
        (form.*hand.width).Position =
            ReadIntSetting(hand.section, kWidth, defaults.width, settings);
    }
    for (const HandKeys& hand : kHands) {
        // A missing key counts as a line. Any text other than the two known words clears both
        // flags, which leaves the hand undrawn.
        const std::string style = settings.Get(hand.section, kStyle, kLine, 127);
        form.*hand.line = style == kLine ? 1 : 0;
        form.*hand.triangle = style != kLine && style == kTriangle ? 1 : 0;
    }
    form.ShowSecondHand = ReadYesNoSetting(kSecondSection, kShow, 1, settings);
    form.RememberIconPosition = ReadYesNoSetting(kGeneralSection, "BenutzerXY", 0, settings);
    form.ShowClock = ReadYesNoSetting(kGeneralSection, kShow, 1, settings);
    form.Autostart = ReadYesNoSetting(kGeneralSection, "Autostart", 0, settings);
    form.KeepRunLog = ReadYesNoSetting(kGeneralSection, "Protokoll", 0, settings);
    form.ShowInTray = ReadYesNoSetting(kGeneralSection, kTray, 0, settings);
    // The position is loaded even when RememberIconPosition is 0, so whoever uses it has to check
    // that flag.
    position.X = ReadIntSetting(kGeneralSection, "X", 0, settings);
    position.Y = ReadIntSetting(kGeneralSection, "Y", 0, settings);
}

void SaveSettings(const SettingsForm& form, IconPosition iconOrigin, const SettingsFiles& files,
                  CursorService& cursors) {
    cursors.Set(CursorShape::Wait);
    const auto& file = files.settingsFile;
    for (const HandKeys& hand : kHands) {
        WriteIntSetting(hand.section, kStart, (form.*hand.start).Position, file);
        WriteIntSetting(hand.section, kEnd, (form.*hand.end).Position, file);
        WriteIntSetting(hand.section, kWidth, (form.*hand.width).Position, file);
    }
    // With neither flag set the key keeps whatever it held.
    for (const HandKeys& hand : kHands) {
        // Should both flags be set, the triangle is written second and is the style that stays in
        // the file.
        if (form.*hand.line != 0) {
            WritePrivateProfileString(hand.section, kStyle, kLine, file);
        }
        if (form.*hand.triangle != 0) {
            WritePrivateProfileString(hand.section, kStyle, kTriangle, file);
        }
    }
    WriteYesNoSetting(kSecondSection, kShow, form.ShowSecondHand, file);
    WriteYesNoSetting(kGeneralSection, "BenutzerXY", form.RememberIconPosition, file);
    // While the position is not remembered, X and Y from an earlier save stay in the file and are
    // still loaded at the next start.
    if (form.RememberIconPosition != 0) {
        WriteIntSetting(kGeneralSection, "X", iconOrigin.X, file);
        WriteIntSetting(kGeneralSection, "Y", iconOrigin.Y, file);
    }
    WriteYesNoSetting(kGeneralSection, kShow, form.ShowClock, file);
    WriteYesNoSetting(kGeneralSection, "Autostart", form.Autostart, file);
    WriteYesNoSetting(kGeneralSection, "Protokoll", form.KeepRunLog, file);
    // Once the tray form has been chosen; until then the file keeps the keys it always had.
    if (form.ShowInTray != 0 || !ProfileReader(file).Get(kGeneralSection, kTray, "", 80).empty()) {
        WriteYesNoSetting(kGeneralSection, kTray, form.ShowInTray, file);
    }
    // This goes beyond the settings file: it rewrites the load= line of WIN.INI and writes or
    // removes the desktop autostart entry. It runs on each save, even if Autostart did not change.
    UpdateStartLine(form.Autostart != 0, files);
    cursors.Set(CursorShape::Arrow);
}

void SaveColours(const ClockPalette& palette, const std::filesystem::path& settingsFile,
                 CursorService& cursors) {
    cursors.Set(CursorShape::Wait);
    for (std::size_t i = 0; i < kColourSections.size(); ++i) {
        // Only the three components are stored. Flags is left out because LoadSettings sets it to
        // 1 for each entry.
        const PaletteEntry& entry = palette.Entries[i];
        WriteIntSetting(kColourSections[i], kRed, entry.Red, settingsFile);
        WriteIntSetting(kColourSections[i], kGreen, entry.Green, settingsFile);
        WriteIntSetting(kColourSections[i], kBlue, entry.Blue, settingsFile);
    }
    cursors.Set(CursorShape::Arrow);
}

}  // namespace klw
