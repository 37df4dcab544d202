/*
 * Checks how the program gets from its arguments and environment to a decision to run, print or
 * fail. Parsing yields an action with the texts to print and the platform and display options; the
 * platform choice turns such options and the environment into a list of displays needed; each of
 * these can then be probed, and a message names those out of reach. The tests feed every step by
 * hand, so only the socket test touches the system. Most are tables of cases whose expected German
 * texts are compared to the letter, so a change of wording has to be made here too.
 */
#include "command_line.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QStringList>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <vector>

#include "about_box.h"
#include "temp_dir.h"

namespace klw {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in klw beside
// NeededDisplay; inside the unnamed namespace below it would not be found and failures would print
// raw bytes.
void PrintTo(const NeededDisplay& display, std::ostream* out) {
    *out << (display.kind == DisplayKind::X ? "X " : "Wayland ") << display.name << " @"
         << display.socketPath;
}

namespace {

// Puts a program path in front, as in a real argument list, so an empty list of words stands for a
// start without arguments.
QStringList Arguments(std::initializer_list<const char*> words) {
    QStringList list{QStringLiteral("/usr/bin/klockwrd")};
    for (const char* word : words) {
        list << QString::fromUtf8(word);
    }
    return list;
}

constexpr const char* kVersionText =
    "klockwrd (Klockwarden) 1.20\n"
    "Freie Software: Benutzen, Kopieren und Weitergeben sind erlaubt.\n"
    "Sie wird ohne jede Gew\u00e4hr f\u00fcr Fehlerfreiheit geliefert.\n";

TEST(CommandLine, HelpVersionAndErrors) {
    using A = CommandLineAction;
    // Errors go to err with exit code 2 and leave out empty; help and version go to out with 0.
    // The first bad argument decides: "-x --help" gives the error for -x and no help.
    struct {
        // An initializer_list does not own its words; they last as long as the table because it is
        // initialised in place.
        std::initializer_list<const char*> arguments;
        A action;
        int exitCode;
        const char* out;  // the whole text, or its first line for the help
        const char* err;
    } const cases[] = {
        {{}, A::Run, 0, "", ""},
        {{"--version"}, A::Version, 0, kVersionText, ""},
        {{"-v"}, A::Version, 0, kVersionText, ""},
        {{"--help"}, A::Help, 0, "Aufruf: klockwrd [Optionen]\n", ""},
        {{"-h"}, A::Help, 0, "Aufruf: klockwrd [Optionen]\n", ""},
        {{"-?"}, A::Help, 0, "Aufruf: klockwrd [Optionen]\n", ""},
        // Qt's own options are left to Qt (a session manager restarts programs with -session).
        {{"-session", "1234abcd", "-platform", "xcb", "-style=Fusion"}, A::Run, 0, "", ""},
        {{"--gibts-nicht"},
         A::Error,
         2,
         "",
         "klockwrd: unbekannte Option \u201e--gibts-nicht\u201c\n"
         "Aufruf: klockwrd [--help] [--version]\n"},
        {{"-x", "--help"},
         A::Error,
         2,
         "",
         "klockwrd: unbekannte Option \u201e-x\u201c\n"
         "Aufruf: klockwrd [--help] [--version]\n"},
        {{"Termine.dat"},
         A::Error,
         2,
         "",
         "klockwrd: unerwartetes Argument \u201eTermine.dat\u201c\n"
         "Aufruf: klockwrd [--help] [--version]\n"},
        {{"--help=ja"},
         A::Error,
         2,
         "",
         "klockwrd: die Option \u201e--help\u201c nimmt keinen Wert\n"
         "Aufruf: klockwrd [--help] [--version]\n"},
        {{"-platform"},
         A::Error,
         2,
         "",
         "klockwrd: der Option \u201e-platform\u201c fehlt ihr Wert\n"
         "Aufruf: klockwrd [--help] [--version]\n"},
    };
    for (const auto& c : cases) {
        const QStringList arguments = Arguments(c.arguments);
        const CommandLine line = ParseCommandLine(arguments);
        EXPECT_EQ(line.action, c.action) << arguments.join(' ').toStdString();
        EXPECT_EQ(line.exitCode, c.exitCode) << arguments.join(' ').toStdString();
        if (c.action == A::Help) {
            // Keeps the first line with its line break. Without any break, find gives npos, npos +
            // 1 wraps to 0 and the empty result fails the comparison.
            EXPECT_EQ(line.out.substr(0, line.out.find('\n') + 1), c.out);
        } else {
            EXPECT_EQ(line.out, c.out) << arguments.join(' ').toStdString();
        }
        EXPECT_EQ(line.err, c.err) << arguments.join(' ').toStdString();
    }
}

// Looks for fragments only, so the help may be reordered or extended without breaking this test.
TEST(CommandLine, HelpNamesTheOptionsTheKeysAndTheFiles) {
    const std::string help = ParseCommandLine(Arguments({"--help"})).out;
    for (const char* line : {
             "  -h, --help     zeigt diese Hilfe und endet\n",
             "  -v, --version  zeigt die Version und endet\n",
             "Umschalt+F10",
             "$XDG_DATA_HOME/klockwarden/",
             "$XDG_CONFIG_HOME/klockwarden/KLOCKWRD.INI",
         }) {
        EXPECT_NE(help.find(line), std::string::npos) << line;
    }
}

// The about box and the version say the same version, the one the package carries.
TEST(CommandLine, AboutBoxShowsTheProjectVersion) {
    EXPECT_EQ(std::string(kAboutText), std::string("Klockwarden -- Version ") + kSuiteVersion);
}

// Qt's options that choose the platform and the X display, as Qt reads them.
TEST(CommandLine, PlatformAndDisplayOptionsAreKept) {
    // The parser takes both values but still answers Run, and -style passes without leaving a
    // trace in the fields checked here.
    const CommandLine line =
        ParseCommandLine(Arguments({"-platform", "xcb", "-display", ":5", "-style=Fusion"}));
    EXPECT_EQ(line.action, CommandLineAction::Run);
    EXPECT_EQ(line.platform, "xcb");
    EXPECT_EQ(line.display, ":5");
    // An option that was not given is an empty string, which is also how the platform choice below
    // receives it.
    const CommandLine none = ParseCommandLine(Arguments({}));
    EXPECT_EQ(none.platform, "");
    EXPECT_EQ(none.display, "");
}

// The rows fix the precedence: -platform beats QT_QPA_PLATFORM, -display beats DISPLAY, and with
// no platform named X beats Wayland. With DISPLAY ":0" and -display ":3" the one display needed is
// ":3".
TEST(CommandLine, PlatformFromTheDisplaysThereAre) {
    using K = DisplayKind;
    const NeededDisplay x0{K::X, ":0", ""};
    // The socket path is the runtime directory, a slash and the display name. A name that is
    // already an absolute path stands for itself, and without a runtime directory the path stays
    // empty.
    const NeededDisplay wayland0{K::Wayland, "wayland-0", "/run/user/1000/wayland-0"};
    struct {
        PlatformEnvironment environment;
        // False only in the last row, where neither a display nor a platform is given. A named
        // platform keeps it true even with nothing to connect to, as with "-platform xcb" and no
        // DISPLAY.
        bool hasDisplay;
        const char* platform;  // empty: Qt's own choice
        // In the order the platforms are listed: "wayland;xcb" needs wayland-0, then ":0". If one
        // platform in the list needs no display, as in "xcb;offscreen", nothing has to be checked
        // and the list is empty. Text after a colon or "-egl" does not change the kind, and
        // Wayland without a name means wayland-0.
        std::vector<NeededDisplay> displays;
    } const cases[] = {
        {{.display = ":0"}, true, "xcb", {x0}},
        // XWayland: the icon places itself, which only X allows.
        {{.display = ":0", .waylandDisplay = "wayland-0", .runtimeDir = "/run/user/1000"},
         true,
         "xcb",
         {x0}},
        {{.displayOption = ":3"}, true, "xcb", {{K::X, ":3", ""}}},  // -display without DISPLAY
        {{.display = ":0", .displayOption = ":3"}, true, "xcb", {{K::X, ":3", ""}}},
        {{.waylandDisplay = "wayland-0", .runtimeDir = "/run/user/1000"}, true, "", {wayland0}},
        {{.waylandDisplay = "/tmp/w/sock"}, true, "", {{K::Wayland, "/tmp/w/sock", "/tmp/w/sock"}}},
        {{.waylandDisplay = "wayland-0"}, true, "", {{K::Wayland, "wayland-0", ""}}},
        // The user's choice stays; its displays are checked, other platforms need none.
        {{.qtQpaPlatform = "offscreen"}, true, "", {}},
        {{.qtQpaPlatform = "wayland",
          .display = ":0",
          .waylandDisplay = "wayland-0",
          .runtimeDir = "/run/user/1000"},
         true,
         "",
         {wayland0}},
        {{.qtQpaPlatform = "wayland;xcb", .display = ":0", .runtimeDir = "/run/user/1000"},
         true,
         "",
         {wayland0, x0}},
        {{.qtQpaPlatform = "xcb;offscreen", .display = ":0"}, true, "", {}},
        {{.qtQpaPlatform = "xcb:nograb", .display = ":0"}, true, "", {x0}},
        {{.platformOption = "xcb"}, true, "", {{K::X, "", ""}}},  // -platform xcb, no DISPLAY
        {{.platformOption = "xcb", .displayOption = ":3"}, true, "", {{K::X, ":3", ""}}},
        {{.qtQpaPlatform = "xcb", .platformOption = "wayland-egl", .runtimeDir = "/run/user/1000"},
         true,
         "",
         {wayland0}},
        {{.platformOption = "minimal"}, true, "", {}},
        {{}, false, "", {}},
    };
    for (const auto& c : cases) {
        const PlatformChoice choice = ChoosePlatform(c.environment);
        const std::string what = c.environment.qtQpaPlatform + " " + c.environment.platformOption +
                                 " " + c.environment.display + " " + c.environment.waylandDisplay;
        EXPECT_EQ(choice.hasDisplay, c.hasDisplay) << what;
        EXPECT_EQ(choice.platform, c.platform) << what;
        // Compares the vectors element by element, so the order of the displays counts as well as
        // their kind, name and path.
        EXPECT_EQ(choice.displays, c.displays) << what;
    }
}

// An empty X name and an empty Wayland socket path each add the unset variable to the message,
// since the name alone would not tell the user what to mend. Two displays switch the sentence to
// "weder ... noch".
TEST(CommandLine, UnreachableDisplayTexts) {
    using K = DisplayKind;
    struct {
        std::vector<NeededDisplay> displays;
        const char* text;
    } const cases[] = {
        {{{K::X, ":99", ""}},
         "Klockwarden braucht eine grafische Oberfl\u00e4che, kann aber die X-Anzeige "
         "\u201e:99\u201c nicht erreichen.\n"},
        {{{K::X, "", ""}},
         "Klockwarden braucht eine grafische Oberfl\u00e4che, kann aber eine X-Anzeige (DISPLAY "
         "ist nicht gesetzt) nicht erreichen.\n"},
        {{{K::Wayland, "wayland-9", "/run/user/1000/wayland-9"}},
         "Klockwarden braucht eine grafische Oberfl\u00e4che, kann aber die Wayland-Anzeige "
         "\u201ewayland-9\u201c nicht erreichen.\n"},
        {{{K::Wayland, "wayland-9", ""}},
         "Klockwarden braucht eine grafische Oberfl\u00e4che, kann aber die Wayland-Anzeige "
         "\u201ewayland-9\u201c (XDG_RUNTIME_DIR ist nicht gesetzt) nicht erreichen.\n"},
        {{{K::Wayland, "wayland-0", "/run/user/1000/wayland-0"}, {K::X, ":1", ""}},
         "Klockwarden braucht eine grafische Oberfl\u00e4che, kann aber weder die "
         "Wayland-Anzeige \u201ewayland-0\u201c noch die X-Anzeige \u201e:1\u201c "
         "erreichen.\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UnreachableDisplayText(c.displays), c.text);
    }
}

// A Wayland display is reachable when its socket takes a connection; an X display that is not
// named never is. (A live X display is tried by the program's test under Xvfb.)
TEST(CommandLine, DisplayReachableTriesTheSocket) {
    const testing::TempDir temp;
    const std::filesystem::path& dir = temp.Path();
    const std::string live = (dir / "wayland-live").string();
    const std::string file = (dir / "wayland-file").string();
    // An existing path is not enough: this is a regular file, so connecting to it must fail.
    testing::WriteText(file, "no socket");
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // snprintf never writes past sun_path, but a longer path would be cut and the socket bound
    // under another name than live, so the temporary directory's path has to be short.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", live.c_str());
    ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Needed after bind, since a socket that is bound but not listening refuses connections. The
    // kernel completes a connection into the backlog, so the test needs no accept and no second
    // thread.
    ASSERT_EQ(::listen(server, 1), 0);

    using K = DisplayKind;
    EXPECT_TRUE(DisplayReachable({K::Wayland, "wayland-live", live}));
    EXPECT_FALSE(DisplayReachable({K::Wayland, "wayland-gone", (dir / "wayland-gone").string()}));
    EXPECT_FALSE(DisplayReachable({K::Wayland, "wayland-file", file}));
    EXPECT_FALSE(DisplayReachable({K::Wayland, "wayland-0", ""}));  // no XDG_RUNTIME_DIR
    EXPECT_FALSE(DisplayReachable({K::X, "", ""}));
    ::close(server);
}

}  // namespace
}  // namespace klw
