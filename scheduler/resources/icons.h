#pragma once

// The program's icons as XPM pictures (32 x 32): "HAUPTICON", the clock shown while the face is
// switched off and by the desktop, and "ZUSATZ_1", kept with the program but never loaded by it.
// Qt reads them with QPixmap(const char* const xpm[]).

namespace klw {

const char* const* HauptIconXpm();
const char* const* Zusatz1Xpm();

}  // namespace klw
