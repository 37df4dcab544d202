/*
 * Turns a colour command into an edit of one palette entry: the command picks the entry, the
 * chooser is asked with its present colour, and the answer is written back only if it differs. For
 * the background, the desktop colour goes into custom slot 0 before the chooser runs, so a cancel
 * does not take it out again here.
 */
#include "colour_choice.h"

#include <array>

#include "profile_file.h"
#include "setting_integer.h"
#include "start_line.h"

namespace klw {

namespace {

constexpr std::string_view kBackgroundFault =
    "In der Datei WIN.INI ist der Eintrag f\xFCr Background in der Rubrik [Colors] fehlerhaft !";
constexpr std::string_view kInformationCaption = "Klockwarden - Fehlerinformation";

}  // namespace

bool ChooseItemColour(unsigned command, ClockPalette& palette, CustomColours& custom,
                      const std::filesystem::path& windowsDirectory, ColourChooser& chooser,
                      MessageBoxService& boxes) {
    if (command < CmdHourColour || command > CmdBackgroundColour) {
        return false;
    }
    // The range check above keeps this index valid: command 14 gives entry 0, command 17 gives
    // entry 3.
    PaletteEntry& entry = palette.Entries[static_cast<std::size_t>(command - CmdHourColour)];

    if (command == CmdBackgroundColour) {
        const std::string desktop =
            GetProfileString("COLORS", "BACKGROUND", "", 255, windowsDirectory);
        if (!desktop.empty()) {
            const std::vector<std::string> words = SplitWords(desktop);
            std::array<std::optional<std::int32_t>, 3> rgb;
            // Exactly three words must parse. The loop stops at the first that does not, so the
            // values are dereferenced below only when all three are set.
            bool valid = words.size() == rgb.size();
            for (std::size_t i = 0; valid && i < rgb.size(); ++i) {
                rgb[i] = ParseSettingInteger(words[i]);
                valid = rgb[i].has_value();
            }
            if (valid) {
                custom.Values[0] = MakeColour(LowByte(*rgb[0]), LowByte(*rgb[1]), LowByte(*rgb[2]));
            } else {
                // A faulty entry costs only the proposal: slot 0 stays as it was and the chooser
                // still opens after the box.
                boxes.Show(kBackgroundFault, kInformationCaption, mb::kOk | mb::kIconStop);
            }
        }
    }

    const ColourValue initial = MakeColour(entry.Red, entry.Green, entry.Blue);
    const auto chosen = chooser.Choose(initial, custom);
    // The mask drops everything above the 24 colour bits. Picking the same colour counts as no
    // change, which spares the caller a save and a redraw.
    if (!chosen || (*chosen & 0xFFFFFF) == initial) {
        return false;
    }
    entry.Red = RedOf(*chosen);
    entry.Green = GreenOf(*chosen);
    entry.Blue = BlueOf(*chosen);
    entry.Flags = 1;
    return true;
}

}  // namespace klw
