/*
 * Runs Qt's colour dialog modally and carries the custom colours both ways. Qt keeps them in
 * static storage shared by the whole process, so they are loaded before the dialog is built and
 * read back after it closes. The read-back comes before the check for a cancel, so custom colours
 * edited in a cancelled dialog are kept.
 */
#include "colour_dialog.h"

#include <QColorDialog>

#include "window_frames.h"

namespace klw {

namespace {

QColor ToQColor(ColourValue value) {
    return QColor(RedOf(value), GreenOf(value), BlueOf(value));
}

ColourValue FromQColor(const QColor& colour) {
    return MakeColour(static_cast<std::uint8_t>(colour.red()),
                      static_cast<std::uint8_t>(colour.green()),
                      static_cast<std::uint8_t>(colour.blue()));
}

}  // namespace

std::optional<ColourValue> QtColourChooser::Choose(ColourValue initial, CustomColours& custom) {
    // The smaller count bounds both loops, so neither list is indexed past its end.
    const int count = std::min<int>(QColorDialog::customCount(), custom.Values.size());
    for (int i = 0; i < count; ++i) {
        QColorDialog::setCustomColor(i, ToQColor(custom.Values[static_cast<std::size_t>(i)]));
    }
    QColorDialog dialog(ToQColor(initial), ModalParent(owner_));
    dialog.setWindowTitle(QStringLiteral("Farbe"));
    dialog.setOption(QColorDialog::DontUseNativeDialog, true);
    UseModalFrame(dialog);
    dialog.adjustSize();
    CenterWindow(dialog);
    const bool confirmed = dialog.exec() == QDialog::Accepted;

    // Entries the dialog left alone keep their value, all bits set included.
    for (int i = 0; i < count; ++i) {
        auto& value = custom.Values[static_cast<std::size_t>(i)];
        const ColourValue shown = FromQColor(QColorDialog::customColor(i));
        // An untouched 0xFFFFFFFF comes back from Qt as 0xFFFFFF; compared under the mask the two
        // are equal, so the stored value keeps its high bits.
        if (shown != (value & 0xFFFFFF)) {
            value = shown;
        }
    }
    if (!confirmed) {
        return std::nullopt;
    }
    return FromQColor(dialog.selectedColor());
}

}  // namespace klw
