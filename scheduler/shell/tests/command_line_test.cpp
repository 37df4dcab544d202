#include "command_line.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "about_box.h"

namespace klw {
namespace {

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
    struct {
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
            EXPECT_EQ(line.out.substr(0, line.out.find('\n') + 1), c.out);
        } else {
            EXPECT_EQ(line.out, c.out) << arguments.join(' ').toStdString();
        }
        EXPECT_EQ(line.err, c.err) << arguments.join(' ').toStdString();
    }
}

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

TEST(CommandLine, PlatformFromTheDisplaysThereAre) {
    struct {
        PlatformEnvironment environment;
        bool hasDisplay;
        const char* platform;  // empty: Qt's own choice
    } const cases[] = {
        {{"", ":0", "", false}, true, "xcb"},
        // XWayland: the icon places itself, which only X allows.
        {{"", ":0", "wayland-0", false}, true, "xcb"},
        {{"", "", "wayland-0", false}, true, ""},
        {{"offscreen", "", "", false}, true, ""},
        {{"wayland", ":0", "wayland-0", false}, true, ""},  // the user's choice stays
        {{"", "", "", true}, true, ""},                     // -platform on the command line
        {{"", "", "", false}, false, ""},
    };
    for (const auto& c : cases) {
        const PlatformChoice choice = ChoosePlatform(c.environment);
        EXPECT_EQ(choice.hasDisplay, c.hasDisplay) << c.environment.display;
        EXPECT_EQ(choice.platform, c.platform) << c.environment.display;
    }
}

}  // namespace
}  // namespace klw
