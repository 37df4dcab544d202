#pragma once

// The picture of a dialog for the documentation: its client area below a plain caption bar, as
// a window system would frame it.

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QString>

namespace klw {

inline QImage WithCaptionBar(const QPixmap& client, const QString& caption, const QFont& font) {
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

}  // namespace klw
