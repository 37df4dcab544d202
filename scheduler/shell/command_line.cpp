/*
 * Turns the arguments into an action with its texts, and works out which display servers a Qt
 * platform choice needs and whether one of them answers. ParseCommandLine prints nothing and ends
 * nothing; it only fills a CommandLine for its caller. ChoosePlatform yields the list of displays
 * that AnyDisplayReachable tests and UnreachableDisplayText puts into words. The tests open a real
 * connection to the server and close it again at once.
 */
#include "command_line.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace klw {

namespace {

// Qt's own options that take a value (QGuiApplication, QApplication, the xcb platform).
constexpr const char* kQtValueOptions[] = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "geometry",
    "qwindowtitle",
    "title",
    "qwindowicon",
    "icon",
    "session",
    "style",
    "stylesheet",
    "display",
    "name",
    "qmljsdebugger",
};
// Qt's own options without a value.
constexpr const char* kQtFlagOptions[] = {"reverse", "widgetcount", "nograb",
                                          "dograb",  "sync",        "testability"};

// Expects the name without dashes. The list must keep step with the valueless options that
// ParseCommandLine declares: for one missing here, a value given with "=" would be reported as a
// missing value of the last argument.
bool TakesNoValue(const QString& name) {
    for (const char* flag : kQtFlagOptions) {
        if (name == QLatin1String(flag)) {
            return true;
        }
    }
    return name == "h" || name == "?" || name == "help" || name == "v" || name == "version";
}

std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

std::string Quoted(const QString& text) {
    return "\u201e" + Utf8(text) + "\u201c";
}

std::string HelpText(const std::string& program) {
    return "Aufruf: " + program +
           " [Optionen]\n"
           "\n"
           "Klockwarden, der Zeitplaner als Uhr im Symbol: zur f\u00e4lligen Minute startet er "
           "ein\n"
           "Programm oder zeigt eine Nachricht. Bedient wird er \u00fcber das Fenstermen\u00fc "
           "des Symbols\n"
           "(rechte Maustaste, Men\u00fctaste, Umschalt+F10 oder Alt+Leertaste); ein "
           "Doppelklick \u00f6ffnet\n"
           "die Ausf\u00fchrungsliste, auf das Symbol gezogene Programmdateien werden neue "
           "Eintr\u00e4ge.\n"
           "\n"
           "Optionen:\n"
           "  -h, --help     zeigt diese Hilfe und endet\n"
           "  -v, --version  zeigt die Version und endet\n"
           "\n"
           "Dateien:\n"
           "  $XDG_DATA_HOME/klockwarden/KLOCKWRD.DAT   die Ausf\u00fchrungsliste\n"
           "  $XDG_DATA_HOME/klockwarden/KLOCKWRD.LOG   das Protokoll\n"
           "  $XDG_CONFIG_HOME/klockwarden/KLOCKWRD.INI die Einstellungen\n"
           "  ($XDG_DATA_HOME ist sonst ~/.local/share, $XDG_CONFIG_HOME ~/.config.) Liegt "
           "neben dem\n"
           "  Programm schon eine KLOCKWRD.DAT, liegen Liste und Protokoll dort (tragbare "
           "Installation).\n";
}

std::string VersionText(const std::string& program) {
    return program + " (Klockwarden) " + kSuiteVersion +
           "\n"
           "Freie Software: Benutzen, Kopieren und Weitergeben sind erlaubt.\n"
           "Sie wird ohne jede Gew\u00e4hr f\u00fcr Fehlerfreiheit geliefert.\n";
}

// The message and a short usage line go to err rather than out, with exit code 2, the customary
// code for wrong usage.
CommandLine Failure(const std::string& program, const std::string& what) {
    CommandLine line;
    line.action = CommandLineAction::Error;
    line.exitCode = 2;
    line.err = program + ": " + what + "\nAufruf: " + program + " [--help] [--version]\n";
    return line;
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    // Messages show only the last part of the path: /usr/bin/klockwrd becomes klockwrd. A path
    // that ends in a slash has no such part and gets the fixed name.
    const std::string program =
        arguments.isEmpty() || QFileInfo(arguments.front()).fileName().isEmpty()
            ? std::string("klockwrd")
            : Utf8(QFileInfo(arguments.front()).fileName());

    QCommandLineParser parser;
    // Qt's options are single-dash words (-platform xcb), so single dashes start long names.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{"h", "?", "help"});
    const QCommandLineOption version(QStringList{"v", "version"});
    parser.addOption(help);
    parser.addOption(version);
    // Qt's options are declared so that parse() accepts them and takes the next word as their
    // value. Undeclared, "-platform xcb" would fail as an unknown option. The non-empty value name
    // "value" is what makes an option expect a value.
    for (const char* name : kQtValueOptions) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), "value"));
    }
    for (const char* name : kQtFlagOptions) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));
    }

    // Unlike process(), parse() only returns false on an error and neither prints nor exits, so
    // the German messages below can be built from what it found.
    if (!parser.parse(arguments)) {
        if (!parser.unknownOptionNames().isEmpty()) {
            const QString name = parser.unknownOptionNames().front();
            // The option as it was written: with one dash or two.
            for (const QString& argument : arguments.mid(1)) {
                // The parser reports the bare name, so the argument is searched for again to quote
                // it as typed. For "--foo=1" the name is "foo", the third test matches, and the
                // text before "=" gives "--foo".
                if (argument == "-" + name || argument == "--" + name ||
                    argument.startsWith("--" + name + "=") ||
                    argument.startsWith("-" + name + "=")) {
                    return Failure(program,
                                   "unbekannte Option " + Quoted(argument.section('=', 0, 0)));
                }
            }
            return Failure(program, "unbekannte Option " + Quoted("--" + name));
        }
        // A value given to an option that takes none (--help=ja), else the last option's value
        // is missing.
        for (const QString& argument : arguments.mid(1)) {
            const QString name = argument.section('=', 0, 0);
            if (argument.startsWith('-') && argument.contains('=') &&
                TakesNoValue(QString(name).remove(QRegularExpression("^-+")))) {
                return Failure(program, "die Option " + Quoted(name) + " nimmt keinen Wert");
            }
        }
        // A value can be missing only at the end, since an option otherwise takes the word after
        // it. With "-platform" as the last word, that last argument is therefore the one to name.
        return Failure(program, "der Option " + Quoted(arguments.back()) + " fehlt ihr Wert");
    }
    if (!parser.positionalArguments().isEmpty()) {
        return Failure(program,
                       "unerwartetes Argument " + Quoted(parser.positionalArguments().front()));
    }
    CommandLine line;
    // Both are read whatever the action is. They are empty when the option was not given, and a
    // repeated option counts with its last value.
    line.platform = Utf8(parser.value(QStringLiteral("platform")));
    line.display = Utf8(parser.value(QStringLiteral("display")));
    // Help wins when both options are given; with neither, the action keeps its default.
    if (parser.isSet(help)) {
        line.action = CommandLineAction::Help;
        line.out = HelpText(program);
    } else if (parser.isSet(version)) {
        line.action = CommandLineAction::Version;
        line.out = VersionText(program);
    }
    return line;
}

namespace {

// The option goes before the environment's display. The name may still be empty, which
// XDisplayReachable refuses and Described words as DISPLAY not being set.
NeededDisplay XDisplay(const PlatformEnvironment& environment) {
    return {DisplayKind::X,
            environment.displayOption.empty() ? environment.display : environment.displayOption,
            ""};
}

// Without $WAYLAND_DISPLAY the Wayland client library takes wayland-0; a relative name lies in
// $XDG_RUNTIME_DIR.
NeededDisplay WaylandDisplay(const PlatformEnvironment& environment) {
    const std::string name =
        environment.waylandDisplay.empty() ? "wayland-0" : environment.waylandDisplay;
    // An absolute name is itself the socket path. Otherwise "wayland-0" with the runtime directory
    // /run/user/1000 gives /run/user/1000/wayland-0; without that directory the path stays empty
    // and WaylandDisplayReachable returns false.
    if (name.front() == '/') {
        return {DisplayKind::Wayland, name, name};
    }
    return {DisplayKind::Wayland, name,
            environment.runtimeDir.empty() ? "" : environment.runtimeDir + "/" + name};
}

// The displays of a platform list as Qt takes it ("wayland;xcb", "xcb:nograb"); empty when one
// of the platforms needs no display server or is not known here.
std::vector<NeededDisplay> DisplaysOf(const std::string& platforms,
                                      const PlatformEnvironment& environment) {
    std::vector<NeededDisplay> displays;
    for (const QString& entry : QString::fromStdString(platforms).split(';', Qt::SkipEmptyParts)) {
        // Platform parameters follow a colon, so "xcb:nograb" is compared as "xcb". The prefix
        // test below also takes names such as "wayland-egl".
        const QString name = entry.section(':', 0, 0);
        if (name == QLatin1String("xcb")) {
            displays.push_back(XDisplay(environment));
        } else if (name.startsWith(QLatin1String("wayland"))) {
            displays.push_back(WaylandDisplay(environment));
        } else {
            // This drops displays already collected: for "xcb;offscreen" the result is empty,
            // because a platform that needs no server could still start, and AnyDisplayReachable
            // takes an empty list as reachable.
            return {};
        }
    }
    return displays;
}

bool XDisplayReachable(const std::string& name) {
    if (name.empty()) {
        return false;  // xcb would take $DISPLAY, which the check has already read
    }
    // xcb_connect returns a connection object even on failure, so success shows only in the error
    // state, and the object has to be released in both cases.
    xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reachable;
}

// As the Wayland client library connects: a stream socket at the display's path.
bool WaylandDisplayReachable(const std::string& socketPath) {
    sockaddr_un address{};
    // The path must leave room for the terminating zero, which the copy below includes: with the
    // 108 bytes of Linux, 107 characters are the most that fit.
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // Connecting proves more than the file's existence: a socket file left behind by a server that
    // has ended refuses the connection.
    const bool reachable =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return reachable;
}

// The phrases are in the accusative because UnreachableDisplayText sets them after "kann aber"; a
// change of wording must keep that case.
std::string Described(const NeededDisplay& display) {
    if (display.kind == DisplayKind::X) {
        return display.name.empty() ? "eine X-Anzeige (DISPLAY ist nicht gesetzt)"
                                    : "die X-Anzeige \u201e" + display.name + "\u201c";
    }
    return "die Wayland-Anzeige \u201e" + display.name + "\u201c" +
           (display.socketPath.empty() ? " (XDG_RUNTIME_DIR ist nicht gesetzt)" : "");
}

}  // namespace

// An explicit platform comes first, the option before the environment. After that X goes before
// Wayland: with both DISPLAY and WAYLAND_DISPLAY set, the result is "xcb" with the X display
// alone.
PlatformChoice ChoosePlatform(const PlatformEnvironment& environment) {
    const std::string& chosen = !environment.platformOption.empty() ? environment.platformOption
                                                                    : environment.qtQpaPlatform;
    if (!chosen.empty()) {
        return {true, "", DisplaysOf(chosen, environment)};
    }
    if (!environment.display.empty() || !environment.displayOption.empty()) {
        return {true, "xcb", {XDisplay(environment)}};
    }
    if (!environment.waylandDisplay.empty()) {
        return {true, "", {WaylandDisplay(environment)}};
    }
    // The false has to be looked at before the list, since AnyDisplayReachable would return true
    // for this empty one.
    return {false, "", {}};
}

bool DisplayReachable(const NeededDisplay& display) {
    return display.kind == DisplayKind::X ? XDisplayReachable(display.name)
                                          : WaylandDisplayReachable(display.socketPath);
}

bool AnyDisplayReachable(const std::vector<NeededDisplay>& displays) {
    // The search stops at the first display that answers, so later ones are not contacted.
    return displays.empty() || std::any_of(displays.begin(), displays.end(), DisplayReachable);
}

std::string UnreachableDisplayText(const std::vector<NeededDisplay>& displays) {
    std::string text = "Klockwarden braucht eine grafische Oberfl\u00e4che, kann aber ";
    // Needs at least one display, which a false result of AnyDisplayReachable guarantees. One
    // display reads "kann aber A nicht erreichen", two read "kann aber weder A noch B erreichen".
    if (displays.size() == 1) {
        text += Described(displays.front()) + " nicht erreichen";
    } else {
        for (std::size_t i = 0; i < displays.size(); ++i) {
            text += i == 0 ? "weder " : " noch ";
            text += Described(displays[i]);
        }
        text += " erreichen";
    }
    return text + ".\n";
}

}  // namespace klw
