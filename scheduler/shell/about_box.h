#pragma once

class QWidget;

namespace klw {

inline constexpr const char* kAboutCaption = "Über Klockwarden";  // UTF-8, for Qt
inline constexpr const char* kAboutText = "Klockwarden -- Version 1.20";

// The about box: one centred line and the default button "Weiter"; Enter, Esc and the close
// button close it too. Modal over the owner, centred on the screen.
void RunAboutBox(QWidget* owner);

}  // namespace klw
