#pragma once

// The desktop's other windows, as the window manager keeps them (the Extended Window Manager
// Hints of freedesktop.org, on X11): the list of its windows with their names, and the request
// to bring one of them to the front. The task list ("Wechseln zu...") is built on it. Off X11
// (Wayland, the offscreen platform) there is no such list for a program to read.

#include <QString>
#include <cstdint>
#include <vector>

namespace klw {

struct DesktopWindow {
    std::uint32_t id = 0;  // the X window
    QString name;          // its title, as task bars show it
};

// Whether a window manager runs that lists the desktop's windows (_NET_CLIENT_LIST) and
// activates one on request (_NET_ACTIVE_WINDOW). False off X11, without a window manager, with
// one that offers neither, and after one ended and left its marks on the root window.
bool CanSwitchWindows();

// The windows a task bar would show, in the window manager's order: those it manages, without
// docks, panels and the desktop, without those that ask to be left out of task bars, without
// windows that have no title, and without the `own` ones. Titles from _NET_WM_NAME (UTF-8),
// else WM_NAME (Latin-1, or the compound text of older programs).
std::vector<DesktopWindow> DesktopWindows(const std::vector<std::uint32_t>& own);

// Asks the window manager to activate the window as a task bar does: brought to the front with
// the focus, taken back from minimised, its desktop shown.
void ActivateDesktopWindow(std::uint32_t id);

}  // namespace klw
