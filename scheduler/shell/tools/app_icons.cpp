// Renders the application icon for the icon theme, at build time:
//   klw_app_icons <directory>
// writes <directory>/<size>x<size>/apps/klockwrd.png for every size of kAppIconSizes and
// <directory>/scalable/apps/klockwrd.svg.

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app_icon.h"

// Each PNG is rendered and saved in turn, then the SVG is written as text; the first PNG that
// cannot be saved ends the run with status 1, leaving the files already written in place.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    // Counted only now because the QGuiApplication constructor takes Qt's own options out of argc
    // and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: klw_app_icons <directory>\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path directory = argv[1];
    for (const int size : klw::kAppIconSizes) {
        const fs::path folder =
            directory / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        // Makes missing parents too, and accepts folders left by an earlier run.
        fs::create_directories(folder);
        if (!klw::AppIcon(size).save(QString::fromStdString((folder / "klockwrd.png").string()),
                                     "PNG")) {
            std::fprintf(stderr, "klw_app_icons: cannot write %s\n", folder.c_str());
            return 1;
        }
    }
    const fs::path scalable = directory / "scalable" / "apps";
    fs::create_directories(scalable);
    // If the open fails, the stream stays failed, the write does nothing and the exit status
    // becomes 1.
    std::ofstream svg(scalable / "klockwrd.svg", std::ios::binary);
    svg << klw::AppIconSvg();
    return svg.good() ? 0 : 1;
}
