#pragma once

#include <filesystem>
#include <optional>

#include "menu_commands.h"
#include "platform.h"
#include "settings_form.h"

namespace klw {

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
