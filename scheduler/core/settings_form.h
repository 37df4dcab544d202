#pragma once

#include <array>
#include <cstdint>

#include "spin_range.h"

namespace klw {

// The settings record. Its order is fixed: the settings dialog fills it in the order in which it
// creates its controls. Flag words hold 0 or 1; of a hand's line and triangle flag at most one is
// set, and with neither the hand is not drawn.
struct SettingsForm {
    SpinRange HourStart;
    SpinRange HourEnd;
    SpinRange HourWidth;
    SpinRange MinuteStart;
    SpinRange MinuteEnd;
    SpinRange MinuteWidth;
    SpinRange SecondStart;
    SpinRange SecondEnd;
    SpinRange SecondWidth;
    std::uint16_t HourLine = 0;
    std::uint16_t HourTriangle = 0;
    std::uint16_t MinuteLine = 0;
    std::uint16_t MinuteTriangle = 0;
    std::uint16_t SecondLine = 0;
    std::uint16_t SecondTriangle = 0;
    std::uint16_t ShowSecondHand = 0;
    std::uint16_t RememberIconPosition = 0;
    std::uint16_t ShowClock = 0;
    std::uint16_t Autostart = 0;
    std::uint16_t KeepRunLog = 0;
    // The clock in the panel's tray instead of the icon window, and due messages also as
    // desktop notifications.
    std::uint16_t ShowInTray = 0;

    friend bool operator==(const SettingsForm&, const SettingsForm&) = default;
};

// Sets the ranges the main window gives the spinners for a radius limit (17 for the 36 x 36
// icon): -limit..limit for the start and end radii, 1..10 for the thicknesses. Positions stay.
void SetSettingsRanges(SettingsForm& form, std::int16_t radiusLimit);

// One colour of the palette: red, green, blue and the flags byte, which is always 1 (the entry
// may change while the palette is in use).
struct PaletteEntry {
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
    std::uint8_t Flags = 1;

    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

inline constexpr int kHourEntry = 0;
inline constexpr int kMinuteEntry = 1;
inline constexpr int kSecondEntry = 2;
inline constexpr int kBackgroundEntry = 3;

// The clock's four colours, laid out as a logical palette: version 0x300, four entries. The
// default is the colours a missing settings file gives.
struct ClockPalette {
    std::uint16_t Version = 0x300;
    std::uint16_t Count = 4;
    std::array<PaletteEntry, 4> Entries{{
        {255, 0, 0, 1},      // hour hand
        {0, 255, 0, 1},      // minute hand
        {0, 0, 255, 1},      // second hand
        {127, 127, 127, 1},  // background
    }};

    friend bool operator==(const ClockPalette&, const ClockPalette&) = default;
};

// The icon's top-left corner in screen coordinates, as remembered in the settings file.
struct IconPosition {
    std::int16_t X = 0;
    std::int16_t Y = 0;

    friend bool operator==(const IconPosition&, const IconPosition&) = default;
};

// A colour value as the colour dialog exchanges it: 0x00BBGGRR.
using ColourValue = std::uint32_t;

constexpr ColourValue MakeColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<ColourValue>(red) | static_cast<ColourValue>(green) << 8 |
           static_cast<ColourValue>(blue) << 16;
}
constexpr std::uint8_t RedOf(ColourValue c) {
    return static_cast<std::uint8_t>(c);
}
constexpr std::uint8_t GreenOf(ColourValue c) {
    return static_cast<std::uint8_t>(c >> 8);
}
constexpr std::uint8_t BlueOf(ColourValue c) {
    return static_cast<std::uint8_t>(c >> 16);
}

// The 16 custom colours of the colour dialog, shared by every colour choice of one run and not
// stored. They start with all bits set.
struct CustomColours {
    std::array<ColourValue, 16> Values;

    CustomColours() { Values.fill(0xFFFFFFFFu); }
    friend bool operator==(const CustomColours&, const CustomColours&) = default;
};

}  // namespace klw
