#pragma once

// How the scheduler's windows stand among the others under a desktop's window manager.
//
// The icon is a small frameless window that must always stay on the screen: nothing on a
// desktop without a task bar could bring it back. Window managers iconify a dialog's owner with
// it (openbox iconifies the whole chain of owners), so windows the icon owns stand on their own
// before the window manager: they get no parent window (ModalParent) and are modal over the
// whole program instead. Dialogs and boxes have a caption and a close box only, as the
// templates' modal frames (UseModalFrame). Where a window manager offers to minimise them all
// the same (openbox ignores the hints), they come back at once, and so does a minimised icon
// (KeepRestored).

#include <QPoint>

class QWidget;

namespace klw {

// Marks the program's icon.
void MarkAsIcon(QWidget& icon);
// The parent of a modal window that `owner` opens: the owner itself, or none for the icon.
QWidget* ModalParent(QWidget* owner);

// A caption and a close box: no minimise and no maximise buttons, no resizing frame for a
// window of fixed size; a minimised one comes back at once.
void UseModalFrame(QWidget& window);
// The window comes back at once whenever it is minimised.
void KeepRestored(QWidget& window);

// Moves the window, keeping its size, so that it stands in the middle of its screen:
// left = (screen width - outer width) div 2, top likewise, computed from the outer size with the
// window manager's frame. Before the window is shown the frame is not known yet: the window is
// placed with the frame its last dialog had and placed again once the window manager has framed
// it.
void CenterWindow(QWidget& window);

// The screen position of the window's client area as the window system has it now, in Qt's
// logical pixels like every other position the program works with. On X11 it is asked of the X
// server (in device pixels, converted): Qt's own copy lags behind the moves the window manager
// makes.
QPoint ScreenOrigin(const QWidget& window);

}  // namespace klw
