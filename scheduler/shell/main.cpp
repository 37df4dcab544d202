// Klockwarden, the scheduler that lives as a clock icon.
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>

#include "scheduler_app.h"

namespace {

bool HasDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (!HasDisplay()) {
        std::fputs(
            "Klockwarden braucht eine grafische Oberfl\xC3\xA4"
            "che, es ist aber keine Anzeige "
            "vorhanden (weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt).\n",
            stderr);
        return EXIT_FAILURE;
    }
    QApplication application(argc, argv);
    // Everything the program shows is German, so Qt's own dialog texts are too, whatever the
    // locale says.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_de"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        application.installTranslator(&qtTexts);
    }
    application.setQuitOnLastWindowClosed(false);  // the icon's close ends the program itself
    klw::SchedulerApp scheduler;
    return scheduler.Run();
}
