#pragma once

#include <cstdint>

namespace klw {

// The notification codes a control sends to its dialog. A dialog's handler for a control number
// receives every notification of that control and can tell them apart by this code.
enum class Notify : std::uint8_t {
    Clicked,      // push button, check box, radio button
    Changed,      // edit or number field: its text changed (by the user or the program)
    SelChange,    // list box or combo box: the user selected another line
    DoubleClick,  // list box: a line was double-clicked
    // Spinner actions, each sent after the action was applied:
    LineUp,         // upper arrow
    LineDown,       // lower arrow
    PageUp,         // page up
    PageDown,       // page down
    Top,            // to the lowest position
    Bottom,         // to the highest position
    ThumbTrack,     // thumb moved
    ThumbPosition,  // thumb released
};

}  // namespace klw
