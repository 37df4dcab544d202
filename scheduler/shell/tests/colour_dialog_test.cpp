/*
 * Tests a modal chooser from inside its own event loop. Choose does not return until the dialog is
 * closed, so each answer is queued on a zero timer before the call and runs while the dialog is
 * up. The custom colours are static QColorDialog state, which is why the test reads and sets them
 * without the dialog object.
 */
#include "colour_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QTimer>

namespace klw {
namespace {

// Answers the colour dialog as soon as it is open: picks the colour and accepts, or cancels.
void AnswerDialog(std::optional<QColor> pick) {
    // The lambda copies pick because it runs after this function has returned.
    QTimer::singleShot(0, [pick] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (pick) {
            dialog->setCurrentColor(*pick);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
}

TEST(QtColourChooser, OffersTheCustomColoursAndReturnsTheChoice) {
    QtColourChooser chooser(nullptr);
    CustomColours custom;
    custom.Values[0] = MakeColour(0, 128, 128);

    QColor initialShown;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        initialShown = dialog->currentColor();
        EXPECT_EQ(QColorDialog::customColor(0), QColor(0, 128, 128));
        // Slot 1 was never set: the dialog offers it as white, yet the checks below expect its
        // stored 0xFFFFFFFF back, not the white it was shown as.
        EXPECT_EQ(QColorDialog::customColor(1), QColor(255, 255, 255));
        QColorDialog::setCustomColor(5, QColor(1, 2, 3));  // as the user adds a custom colour
        dialog->setCurrentColor(QColor(10, 20, 30));
        dialog->accept();
    });
    EXPECT_EQ(chooser.Choose(MakeColour(255, 0, 0), custom), MakeColour(10, 20, 30));
    EXPECT_EQ(initialShown, QColor(255, 0, 0));
    EXPECT_EQ(custom.Values[0], MakeColour(0, 128, 128));
    EXPECT_EQ(custom.Values[1], 0xFFFFFFFFu);  // untouched entries keep all bits set
    EXPECT_EQ(custom.Values[5], MakeColour(1, 2, 3));

    AnswerDialog(std::nullopt);
    EXPECT_EQ(chooser.Choose(MakeColour(255, 0, 0), custom), std::nullopt);
    // Accepting the unchanged starting colour must still yield a value, unlike cancelling.
    AnswerDialog(QColor(255, 0, 0));
    EXPECT_EQ(chooser.Choose(MakeColour(255, 0, 0), custom), MakeColour(255, 0, 0));
}

}  // namespace
}  // namespace klw
