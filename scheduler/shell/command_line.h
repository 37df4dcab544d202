#pragma once

// The scheduler's command line. The program takes no arguments of its own; it understands
// --help and --version, as Linux programs do, and leaves Qt's own options (-platform, -display,
// -session and the like) to Qt. Texts are German, UTF-8.

#include <QStringList>
#include <string>

#include "klw_version.h"

namespace klw {

enum class CommandLineAction { Run, Help, Version, Error };

struct CommandLine {
    CommandLineAction action = CommandLineAction::Run;
    int exitCode = 0;            // 0, or 2 for a command line that cannot be used
    std::string out;             // for standard output (help, version)
    std::string err;             // for standard error (what is wrong, and the usage)
    bool platformGiven = false;  // -platform: Qt's platform chosen on the command line
};

// arguments[0] is the program; its file name is the name the texts use.
CommandLine ParseCommandLine(const QStringList& arguments);

// What decides the platform the program runs on.
struct PlatformEnvironment {
    std::string qtQpaPlatform;   // $QT_QPA_PLATFORM
    std::string display;         // $DISPLAY
    std::string waylandDisplay;  // $WAYLAND_DISPLAY
    bool platformGiven = false;  // -platform on the command line
};

struct PlatformChoice {
    bool hasDisplay = false;
    std::string platform;  // for $QT_QPA_PLATFORM; empty: Qt's own choice
};

// An X display means the xcb platform, also under Wayland (XWayland): the icon places itself
// and remembers its place, which Wayland does not let a program do. Without X, Wayland is
// used as Qt finds it; a platform the user chose stays.
PlatformChoice ChoosePlatform(const PlatformEnvironment& environment);

// The text for a start without any display.
inline constexpr const char* kNoDisplayText =
    "Klockwarden braucht eine grafische Oberfl\u00e4che, es ist aber keine Anzeige vorhanden "
    "(weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt).\n";

}  // namespace klw
