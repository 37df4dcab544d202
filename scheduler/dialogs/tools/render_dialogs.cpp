// Renders every dialog template as the layer builds it into <dir>/dialog_<name>.png, with a
// plain caption bar above the client area, so the layout can be looked at without a desktop.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <cstdio>

#include "caption_bar.h"
#include "dialog_templates.h"
#include "template_dialog.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QDir target(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    int failures = 0;
    for (const klw::DialogTemplate& dialogTemplate : klw::AllDialogTemplates()) {
        klw::TemplateDialog dialog(nullptr, dialogTemplate.name);
        const QString name = QString::fromUtf8(dialogTemplate.name.data(),
                                               static_cast<qsizetype>(dialogTemplate.name.size()));
        const QString path = target.filePath(QStringLiteral("dialog_%1.png").arg(name.toLower()));
        const QImage image =
            klw::WithCaptionBar(dialog.grab(), dialog.windowTitle(), dialog.font());
        if (!image.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failures;
            continue;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return failures == 0 ? 0 : 1;
}
