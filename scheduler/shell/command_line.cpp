#include "command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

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

CommandLine Failure(const std::string& program, const std::string& what) {
    CommandLine line;
    line.action = CommandLineAction::Error;
    line.exitCode = 2;
    line.err = program + ": " + what + "\nAufruf: " + program + " [--help] [--version]\n";
    return line;
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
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
    for (const char* name : kQtValueOptions) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), "value"));
    }
    for (const char* name : kQtFlagOptions) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));
    }

    if (!parser.parse(arguments)) {
        if (!parser.unknownOptionNames().isEmpty()) {
            const QString name = parser.unknownOptionNames().front();
            // The option as it was written: with one dash or two.
            for (const QString& argument : arguments.mid(1)) {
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
        return Failure(program, "der Option " + Quoted(arguments.back()) + " fehlt ihr Wert");
    }
    if (!parser.positionalArguments().isEmpty()) {
        return Failure(program,
                       "unerwartetes Argument " + Quoted(parser.positionalArguments().front()));
    }
    CommandLine line;
    line.platformGiven = parser.isSet(QStringLiteral("platform"));
    if (parser.isSet(help)) {
        line.action = CommandLineAction::Help;
        line.out = HelpText(program);
    } else if (parser.isSet(version)) {
        line.action = CommandLineAction::Version;
        line.out = VersionText(program);
    }
    return line;
}

PlatformChoice ChoosePlatform(const PlatformEnvironment& environment) {
    if (environment.platformGiven || !environment.qtQpaPlatform.empty()) {
        return {true, ""};
    }
    if (!environment.display.empty()) {
        return {true, "xcb"};
    }
    return {!environment.waylandDisplay.empty(), ""};
}

}  // namespace klw
