#pragma once

#include <QPointer>
#include <QWidget>

#include "platform.h"

namespace klw {

// The message box as Qt shows it: the style's buttons with German labels ("OK", "Abbrechen",
// "Wiederholen", "Ja", "Nein"; the first is the default) and its icon, the text converted from
// code page 1252 with its CR characters as line breaks. Modal over the owner (none, or the icon:
// over the application), with a caption and a close box only, in the middle of the screen.
// Returns the mb::kId... of the button pressed; Esc or closing the box gives its
// Cancel or No button, or OK in a box with only OK. A style with buttons not listed in mb gives
// mb::kFailed without showing anything.
class QtMessageBoxService : public MessageBoxService {
  public:
    explicit QtMessageBoxService(QWidget* owner = nullptr) : owner_(owner) {}
    void SetOwner(QWidget* owner) { owner_ = owner; }
    QWidget* Owner() const { return owner_; }

    int Show(std::string_view text, std::string_view caption, unsigned style) override;

  private:
    QPointer<QWidget> owner_;
};

// The waiting and the arrow cursor, over the whole application. Setting the waiting cursor again
// while it shows changes nothing; one arrow ends it.
class QtCursorService : public CursorService {
  public:
    QtCursorService() = default;
    QtCursorService(const QtCursorService&) = delete;
    QtCursorService& operator=(const QtCursorService&) = delete;
    ~QtCursorService() override;

    void Set(CursorShape shape) override;

  private:
    bool waiting_ = false;
};

}  // namespace klw
