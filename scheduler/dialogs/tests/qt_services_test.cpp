/*
 * Checks the message box and cursor services against real Qt widgets. A box blocks its caller
 * until it is answered, so ShowAndAnswer registers a callback for the next modal widget before it
 * calls Show; inside that callback the box's properties are copied into a BoxSeen and a press
 * function closes it. The tests then compare the snapshot and the value Show returned. The cursor
 * test works on the application-wide override cursor, so it also checks that none is left behind.
 */
#include "qt_services.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "test_support.h"

namespace klw {
namespace {

// A snapshot taken while the box is open, because the tests hold no pointer to the box and compare
// only after Show has returned.
struct BoxSeen {
    QStringList buttons;
    QString defaultButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QString caption;
    QWidget* parent = nullptr;
};

// Shows the box through the service, lets press (on the box) answer it, returns what was seen.
int ShowAndAnswer(QtMessageBoxService& service, const std::string& text, unsigned style,
                  const std::function<void(QMessageBox&)>& press, BoxSeen& seen) {
    // Must be registered before Show, which does not come back until the box has been answered.
    test::OnNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* button : box->buttons()) {
            seen.buttons << button->text();
        }
        // The order of buttons in a box depends on the platform's layout, so the labels are
        // compared sorted.
        seen.buttons.sort();
        seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        seen.icon = box->icon();
        seen.text = box->text();
        seen.caption = box->windowTitle();
        seen.parent = box->parentWidget();
        press(*box);
    });
    return service.Show(text, "Klockwarden - Fehlerinformation", style);
}

std::function<void(QMessageBox&)> Press(const char* label) {
    return [label](QMessageBox& box) {
        for (QAbstractButton* button : box.buttons()) {
            if (button->text() == QString::fromUtf8(label)) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        // A missing label must still close the box, or Show would wait forever and the test would
        // hang instead of failing.
        ADD_FAILURE() << "no button " << label;
        box.done(0);
    };
}

std::function<void(QMessageBox&)> PressEscape() {
    return [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); };
}

TEST(QtMessageBoxService, StylesGiveTheirButtonsIconsAndResults) {
    struct Case {
        unsigned style;
        QStringList buttons;  // sorted
        const char* first;
        QMessageBox::Icon icon;
        std::function<void(QMessageBox&)> press;
        int result;
    };
    // Escape has no button of its own, so its rows pin the result per style: kIdOk with a lone OK,
    // kIdCancel with Abbrechen, kIdNo with Ja and Nein.
    const Case cases[] = {
        {mb::kOk, {"OK"}, "OK", QMessageBox::NoIcon, Press("OK"), mb::kIdOk},
        {mb::kOk | mb::kIconInformation,
         {"OK"},
         "OK",
         QMessageBox::Information,
         PressEscape(),
         mb::kIdOk},
        {mb::kOkCancel | mb::kIconExclamation,
         {"Abbrechen", "OK"},
         "OK",
         QMessageBox::Warning,
         Press("Abbrechen"),
         mb::kIdCancel},
        {mb::kOkCancel,
         {"Abbrechen", "OK"},
         "OK",
         QMessageBox::NoIcon,
         PressEscape(),
         mb::kIdCancel},
        {mb::kYesNo | mb::kIconQuestion,
         {"Ja", "Nein"},
         "Ja",
         QMessageBox::Question,
         Press("Ja"),
         mb::kIdYes},
        {mb::kYesNo | mb::kIconStop,
         {"Ja", "Nein"},
         "Ja",
         QMessageBox::Critical,
         Press("Nein"),
         mb::kIdNo},
        {mb::kYesNo, {"Ja", "Nein"}, "Ja", QMessageBox::NoIcon, PressEscape(), mb::kIdNo},
        {mb::kRetryCancel | mb::kIconStop,
         {"Abbrechen", "Wiederholen"},
         "Wiederholen",
         QMessageBox::Critical,
         Press("Wiederholen"),
         mb::kIdRetry},
        {mb::kRetryCancel | mb::kIconStop,
         {"Abbrechen", "Wiederholen"},
         "Wiederholen",
         QMessageBox::Critical,
         Press("Abbrechen"),
         mb::kIdCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        QtMessageBoxService service;
        BoxSeen seen;
        EXPECT_EQ(ShowAndAnswer(service, "Text", c.style, c.press, seen), c.result);
        EXPECT_EQ(seen.buttons, c.buttons);
        EXPECT_EQ(seen.defaultButton, QString::fromUtf8(c.first));
        EXPECT_EQ(seen.icon, c.icon);
    }
}

TEST(QtMessageBoxService, TextsComeFromCodePage1252WithCarriageReturnsAsLineBreaks) {
    QWidget owner;
    QtMessageBoxService service(&owner);
    BoxSeen seen;
    // \xD6 is Ö in code page 1252. The two f's are written as \x66 because a plain f would be read
    // as a further digit of the hex escape. A lone \r and the pair \r\n each become one \n.
    ShowAndAnswer(service, "Fehler beim \xD6\x66\x66nen\rZeile 2\r\nZeile 3", mb::kOk, Press("OK"),
                  seen);
    EXPECT_EQ(seen.text, QString::fromUtf8("Fehler beim Öffnen\nZeile 2\nZeile 3"));
    EXPECT_EQ(seen.caption, "Klockwarden - Fehlerinformation");
    EXPECT_EQ(seen.parent, &owner);
}

TEST(QtMessageBoxService, UnknownButtonStylesFailWithoutABox) {
    // No callback is registered here: Show has to return kFailed by itself, without a box that
    // someone would need to answer.
    QtMessageBoxService service;
    EXPECT_EQ(service.Show("Text", "Caption", 0x02), mb::kFailed);  // abort, retry, ignore
    EXPECT_EQ(service.Show("Text", "Caption", 0x03), mb::kFailed);  // yes, no, cancel
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Qt returns a null override cursor when none is set, which counts as the arrow.
Qt::CursorShape Shown() {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor == nullptr ? Qt::ArrowCursor : cursor->shape();
}

TEST(QtCursorService, WaitAndArrow) {
    {
        QtCursorService cursors;
        cursors.Set(CursorShape::Wait);
        EXPECT_EQ(Shown(), Qt::WaitCursor);
        // Qt stacks override cursors. Setting Wait twice must not push twice, or the single Arrow
        // that follows would leave one wait cursor on the stack.
        cursors.Set(CursorShape::Wait);
        cursors.Set(CursorShape::Arrow);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        cursors.Set(CursorShape::Arrow);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        cursors.Set(CursorShape::Wait);
    }
    // Destroyed while waiting: the arrow is back.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace klw
