// Renders every dialog template as the layer builds it into <dir>/dialog_<name>.png, with a
// plain caption bar above the client area, so the layout can be looked at without a desktop.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <cstdio>

#include "dialog_templates.h"
#include "template_dialog.h"

namespace {

QImage WithCaptionBar(const QPixmap& client, const QString& caption, const QFont& font) {
    // Logical coordinates throughout; the image has the pixmap's device pixel ratio (set
    // QT_SCALE_FACTOR=2 for a closer look).
    const qreal ratio = client.devicePixelRatio();
    const QSize size = client.deviceIndependentSize().toSize();
    const int bar = QFontMetrics(font).height() + 8;
    QImage image(QSize(size.width() + 2, size.height() + bar + 1) * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0x40, 0x40, 0x40));
    QPainter painter(&image);
    painter.fillRect(1, 1, size.width(), bar - 1, QColor(0x1f, 0x3f, 0x7f));
    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(QRect(6, 1, size.width() - 12, bar - 1), Qt::AlignVCenter | Qt::AlignLeft,
                     caption);
    painter.drawPixmap(1, bar, client);
    return image;
}

}  // namespace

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
        const QImage image = WithCaptionBar(dialog.grab(), dialog.windowTitle(), dialog.font());
        if (!image.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failures;
            continue;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return failures == 0 ? 0 : 1;
}
