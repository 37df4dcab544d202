// Klockwarden, the scheduler that lives as a clock icon.
#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command_line.h"
#include "end_signals.h"
#include "icons.h"
#include "scheduler_app.h"

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

QStringList Arguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    // The command line first: --help and --version need no display and open no window.
    const klw::CommandLine line = klw::ParseCommandLine(Arguments(argc, argv));
    if (line.action != klw::CommandLineAction::Run) {
        std::fputs(line.out.c_str(), stdout);
        std::fputs(line.err.c_str(), stderr);
        return line.exitCode;
    }
    const klw::PlatformChoice platform = klw::ChoosePlatform(
        {Environment("QT_QPA_PLATFORM"), line.platform, Environment("DISPLAY"), line.display,
         Environment("WAYLAND_DISPLAY"), Environment("XDG_RUNTIME_DIR")});
    if (!platform.hasDisplay) {
        std::fputs(klw::kNoDisplayText, stderr);
        return EXIT_FAILURE;
    }
    // Qt aborts with an English text when its platform cannot connect.
    if (!klw::AnyDisplayReachable(platform.displays)) {
        std::fputs(klw::UnreachableDisplayText(platform.displays).c_str(), stderr);
        return EXIT_FAILURE;
    }
    if (!platform.platform.empty()) {
        ::setenv("QT_QPA_PLATFORM", platform.platform.c_str(), 1);
    }
    // Before Qt starts any thread, so that every thread keeps them blocked.
    klw::BlockEndSignals();
    QApplication application(argc, argv);
    if (!platform.platform.empty()) {
        // Qt has read it; the programs the scheduler starts choose their own platform.
        ::unsetenv("QT_QPA_PLATFORM");
    }
    // Everything the program shows is German, so Qt's own dialog texts are too, whatever the
    // locale says.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_de"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        application.installTranslator(&qtTexts);
    }
    application.setQuitOnLastWindowClosed(false);  // the icon's close ends the program itself
    // The desktop entry and the icon theme's icon belong to the program's windows; without the
    // installed icon the dialogs show the program's own.
    QGuiApplication::setDesktopFileName(QStringLiteral("klockwrd"));
    application.setWindowIcon(
        QIcon::fromTheme(QStringLiteral("klockwrd"), QIcon(QPixmap(klw::HauptIconXpm()))));
    klw::SchedulerApp scheduler;
    return scheduler.Run();
}
