/*
 * Puts Qt behind two services of the program, message boxes and the waiting cursor. For a box, the
 * style word is split into buttons and icon, the box runs modally, and the pressed button is
 * mapped back to its mb result. The cursor service keeps one flag, so that it holds at most one
 * override cursor in Qt's application-wide stack.
 */
#include "qt_services.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <utility>
#include <vector>

#include "qt_text.h"
#include "window_frames.h"

namespace klw {

namespace {

struct BoxButton {
    const char* label;
    int result;
    QMessageBox::ButtonRole role;
};

// The order of each list matters: Show makes the first entry the default button and the last one
// the answer to Esc. An empty list marks an unknown button set.
std::vector<BoxButton> ButtonsOf(unsigned style) {
    switch (style & 0x0F) {
        case mb::kOk:
            return {{"OK", mb::kIdOk, QMessageBox::AcceptRole}};
        case mb::kOkCancel:
            return {{"OK", mb::kIdOk, QMessageBox::AcceptRole},
                    {"Abbrechen", mb::kIdCancel, QMessageBox::RejectRole}};
        case mb::kYesNo:
            return {{"Ja", mb::kIdYes, QMessageBox::YesRole},
                    {"Nein", mb::kIdNo, QMessageBox::NoRole}};
        case mb::kRetryCancel:
            return {{"Wiederholen", mb::kIdRetry, QMessageBox::AcceptRole},
                    {"Abbrechen", mb::kIdCancel, QMessageBox::RejectRole}};
        default:
            return {};
    }
}

QMessageBox::Icon IconOf(unsigned style) {
    switch (style & 0xF0) {
        case mb::kIconStop:
            return QMessageBox::Critical;
        case mb::kIconQuestion:
            return QMessageBox::Question;
        case mb::kIconExclamation:
            return QMessageBox::Warning;
        case mb::kIconInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// CR LF and a lone CR both end a line.
QString WithLineBreaks(QString text) {
    // The pairs go first. Replacing lone CRs first would turn CR LF into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Qt's box, standing in the middle of the screen: its size is known once it is about to show.
class CentredMessageBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        CenterWindow(*this);
    }
};

}  // namespace

int QtMessageBoxService::Show(std::string_view text, std::string_view caption, unsigned style) {
    const std::vector<BoxButton> buttons = ButtonsOf(style);
    if (buttons.empty()) {
        return mb::kFailed;
    }
    CentredMessageBox box(IconOf(style), QStringFromCp1252(caption),
                          WithLineBreaks(QStringFromCp1252(text)), QMessageBox::NoButton,
                          ModalParent(owner_));
    UseModalFrame(box);
    // Without this Qt guesses the format, and a text with tags in it could be shown as rich text.
    box.setTextFormat(Qt::PlainText);
    std::vector<std::pair<QAbstractButton*, int>> results;
    for (const BoxButton& button : buttons) {
        QPushButton* made = box.addButton(QString::fromUtf8(button.label), button.role);
        results.emplace_back(made, button.result);
    }
    box.setDefaultButton(static_cast<QPushButton*>(results.front().first));
    // Esc and the close button answer with the last button: Cancel, No, or the only OK.
    box.setEscapeButton(results.back().first);
    // The return value of exec is not used, since for buttons added with their own labels it is
    // not one of the mb results. The clicked button is looked up instead.
    box.exec();
    for (const auto& [button, result] : results) {
        if (box.clickedButton() == button) {
            return result;
        }
    }
    return results.back().second;
}

// Takes back a waiting cursor still showing, which would otherwise stay on Qt's stack after this
// object is gone.
QtCursorService::~QtCursorService() {
    if (waiting_) {
        QApplication::restoreOverrideCursor();
    }
}

void QtCursorService::Set(CursorShape shape) {
    if (shape == CursorShape::Wait && !waiting_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        waiting_ = true;
    } else if (shape == CursorShape::Arrow && waiting_) {
        QApplication::restoreOverrideCursor();
        waiting_ = false;
    }
}

}  // namespace klw
