#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace klw {

// The scheduler's dialog templates as data: every control with its number, kind, text, position
// and size in dialog units. The dialog layer converts dialog units with the metrics of the
// template's font (x: a quarter of the average character width, y: an eighth of the character
// height) and creates the controls in template order, which is also their tab order.

enum class ControlKind : std::uint8_t {
    Label,        // static text
    Edit,         // one-line edit, scrolls horizontally
    NumberField,  // one-line edit for a number, paired with the spinner to its right
    Spinner,      // up/down scroll control
    CheckBox,
    RadioButton,  // checks itself when clicked; grouped, see kGroup
    GroupBox,     // a frame with a title; drawn only, the controls inside are not its children
    PushButton,
    ListBox,
    ComboBox,  // drop-down list; the height is that of the opened list
    Frame,     // black rectangle around a value label
    Line,      // grey separator line
};

// Style bits of a control.
namespace ctl {
inline constexpr unsigned kDisabled = 1u << 0;
inline constexpr unsigned kTabStop = 1u << 1;
inline constexpr unsigned kGroup = 1u << 2;     // a radio button with it starts a new group
inline constexpr unsigned kRight = 1u << 3;     // text right-aligned
inline constexpr unsigned kCenter = 1u << 4;    // text centred
inline constexpr unsigned kTextLeft = 1u << 5;  // check box text left of the box
inline constexpr unsigned kDefault = 1u << 6;   // the default push button (Enter)
inline constexpr unsigned kSorted = 1u << 7;    // list box keeps its lines sorted
}  // namespace ctl

inline constexpr int kNoControlId = -1;  // controls that are never addressed

struct ControlTemplate {
    int id = kNoControlId;
    ControlKind kind = ControlKind::Label;
    std::string_view text;  // UTF-8
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    unsigned style = 0;

    bool Has(unsigned bit) const { return (style & bit) != 0; }
};

struct DialogTemplate {
    std::string_view name;
    std::string_view caption;  // UTF-8
    int width = 0;             // client area in dialog units
    int height = 0;
    std::string_view fontName;
    int pointSize = 8;
    std::span<const ControlTemplate> controls;

    // The first control with that number, or nullptr.
    const ControlTemplate* Find(int id) const;
};

// The templates by name (exact, upper case); nullptr when there is none of that name.
const DialogTemplate* FindDialogTemplate(std::string_view name);

// Every template of the program, for tools that show them all.
std::span<const DialogTemplate> AllDialogTemplates();

}  // namespace klw
