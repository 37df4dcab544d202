#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "notification.h"
#include "platform.h"
#include "spin_range.h"

class QToolButton;

namespace klw {

// The up/down spinner beside a number. Its position is the value the dialogs use; it is always
// within Low..High. The upper arrow moves by -LineStep, the lower by +LineStep, page up and down
// by -PageStep and +PageStep; the program uses -1 and -10 everywhere, so those are the defaults
// here and the upper arrow counts up. After every user action, also one that leaves the
// position where it was, SpinChanged carries the action's code.
//
// Mouse: the two arrow buttons (they repeat while held) and the wheel. Keyboard, once clicked:
// Up and Down as the arrows, PageUp and PageDown, Home (to Low) and End (to High).
//
// To assistive technology it is a spin box with its position as value and the actions increase
// and decrease (the upper and lower arrow); its name is that of its caption, the label that
// names it in the dialog (an accessible name set on it comes first).
class SpinControl : public QWidget {
    Q_OBJECT
  public:
    explicit SpinControl(QWidget* parent = nullptr);

    // A position outside the new range moves to its nearest end. A range given upside down is
    // taken as the single position Low.
    void SetRange(int low, int high);
    void SetPosition(int position);  // clamped into Low..High
    std::int16_t Low() const { return low_; }
    std::int16_t High() const { return high_; }
    std::int16_t Position() const { return position_; }

    void Load(const SpinRange& range);  // range first, then the (clamped) position
    SpinRange Store() const { return {low_, high_, position_}; }

    void SetLineStep(int step) { lineStep_ = step; }
    void SetPageStep(int step) { pageStep_ = step; }
    int LineStep() const { return lineStep_; }
    int PageStep() const { return pageStep_; }

    // Applies a user action (LineUp .. ThumbPosition; thumb is the thumb's position for the last
    // two) and sends SpinChanged.
    void Act(Notify action, int thumb = 0);

    QToolButton* UpArrow() const { return up_; }
    QToolButton* DownArrow() const { return down_; }

    // The label that names the spinner; its text is read whenever the name is asked for.
    void SetCaption(QLabel* caption) { caption_ = caption; }
    // The accessible name: the one set on it, else its caption's text.
    QString Name() const;

  signals:
    void SpinChanged(klw::Notify action);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::int16_t low_ = 0;
    std::int16_t high_ = 100;
    std::int16_t position_ = 0;
    int lineStep_ = -1;
    int pageStep_ = -10;
    QToolButton* up_;
    QToolButton* down_;
    QPointer<QLabel> caption_;
};

// A whole number as the number fields read it: leading blanks, then an optional "+" or "-" with
// decimal digits, or "$" with hexadecimal digits (up to eight, taken as a 32-bit pattern), and
// nothing after. No value when the text is anything else or the number leaves 32 bits.
std::optional<std::int32_t> ReadNumber(std::string_view text);

// "Es sind nur Zahlen zwischen <min> und <max> erlaubt."
std::string NumberRangeMessage(int min, int max);

// The editable number field paired with its spinner. It carries typed input to the spinner
// itself: on every change of its text by the user, a number within Min..Max moves the spinner
// (clamped into the spinner's range); the text stays as typed. Text set by the program (also
// ShowSpinner) clears the modified state and is never fed back. Up, Down, PageUp and PageDown
// work the spinner, as they do on the spinner itself, so the keyboard alone sets a number.
class NumberEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit NumberEdit(QWidget* parent = nullptr);

    void Setup(int capacity, int min, int max, SpinControl& spinner);
    std::int16_t Min() const { return min_; }
    std::int16_t Max() const { return max_; }
    SpinControl* Spinner() const { return spinner_; }

    bool IsModified() const { return isModified(); }
    // The spinner's position as NumberText(position, width).
    void ShowSpinner(int width);
    // The coupling rule; also run by the field itself on every text change.
    void CarryToSpinner();
    // The confirmation check: an empty text, a text that is not a number or a number outside
    // Min..Max shows the range message ("Eingabefehler", exclamation icon, OK), then selects the
    // whole text and takes the focus. True when the text passes.
    bool Check(MessageBoxService& boxes);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    std::int16_t min_ = 0;
    std::int16_t max_ = 0;
    SpinControl* spinner_ = nullptr;
};

// The number rules read at most this many characters of a field.
inline constexpr int kReadTextLimit = 127;

}  // namespace klw
