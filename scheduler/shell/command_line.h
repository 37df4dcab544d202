#pragma once

// The scheduler's command line. The program takes no arguments of its own; it understands
// --help and --version, as Linux programs do, and leaves Qt's own options (-platform, -display,
// -session and the like) to Qt. Texts are German, UTF-8.

#include <QStringList>
#include <string>
#include <vector>

#include "klw_version.h"

namespace klw {

enum class CommandLineAction { Run, Help, Version, Error };

struct CommandLine {
    CommandLineAction action = CommandLineAction::Run;
    int exitCode = 0;      // 0, or 2 for a command line that cannot be used
    std::string out;       // for standard output (help, version)
    std::string err;       // for standard error (what is wrong, and the usage)
    std::string platform;  // -platform: Qt's platform chosen on the command line
    std::string display;   // -display: the X display for Qt's xcb platform
};

// arguments[0] is the program; its file name is the name the texts use.
CommandLine ParseCommandLine(const QStringList& arguments);

// What decides the platform the program runs on and the display it connects to.
struct PlatformEnvironment {
    std::string qtQpaPlatform{};   // $QT_QPA_PLATFORM
    std::string platformOption{};  // -platform on the command line
    std::string display{};         // $DISPLAY
    std::string displayOption{};   // -display on the command line
    std::string waylandDisplay{};  // $WAYLAND_DISPLAY
    std::string runtimeDir{};      // $XDG_RUNTIME_DIR, where Wayland's sockets lie
};

enum class DisplayKind { X, Wayland };

// A display a platform of Qt connects to as it starts.
struct NeededDisplay {
    DisplayKind kind = DisplayKind::X;
    std::string name;        // as the user gave it; empty for X: none given
    std::string socketPath;  // Wayland: the socket; empty without XDG_RUNTIME_DIR
    bool operator==(const NeededDisplay&) const = default;
};

struct PlatformChoice {
    bool hasDisplay = false;
    std::string platform;  // for $QT_QPA_PLATFORM; empty: Qt's own choice
    // Qt tries them in turn; one must be reachable. Empty: nothing to check (offscreen and
    // platforms without a display server).
    std::vector<NeededDisplay> displays;
};

// An X display means the xcb platform, also under Wayland (XWayland): the icon places itself
// and remembers its place, which Wayland does not let a program do. Without X, Wayland is
// used as Qt finds it; a platform the user chose stays.
PlatformChoice ChoosePlatform(const PlatformEnvironment& environment);

// Whether the display takes a connection now: Qt ends the program with an abort when its
// platform finds none, so the program asks first.
bool DisplayReachable(const NeededDisplay& display);
bool AnyDisplayReachable(const std::vector<NeededDisplay>& displays);  // true for none

// The text for a start without any display.
inline constexpr const char* kNoDisplayText =
    "Klockwarden braucht eine grafische Oberfl\u00e4che, es ist aber keine Anzeige vorhanden "
    "(weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt).\n";

// The text when none of the displays can be reached, naming each.
std::string UnreachableDisplayText(const std::vector<NeededDisplay>& displays);

}  // namespace klw
