/*
 * Implements the spinner, the number field beside it and the parser for typed numbers. Arrows,
 * keys, wheel and assistive technology all end in SpinControl::Act, which moves the position and
 * then sends SpinChanged. SetPosition is the silent way: it clamps and tells only assistive
 * technology. A number field uses the silent way for typed text and Act for its keys, so its
 * dialog hears of the keys but not of the typing.
 */
#include "spin_control.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

#include "date_time.h"
#include "qt_text.h"

namespace klw {

namespace {

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give a negative
// number.
std::int16_t ClampToInt16(long long value) {
    return static_cast<std::int16_t>(std::clamp<long long>(
        value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

// The parent owns the button. It takes no focus itself; the spinner does that when an arrow is
// pressed.
QToolButton* MakeArrow(QWidget* parent, Qt::ArrowType arrow) {
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// What assistive technology sees of a spinner: a spin box with a value and no children (the
// arrows are its increase and decrease actions).
class AccessibleSpinControl : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit AccessibleSpinControl(SpinControl* spin)
        : QAccessibleWidget(spin, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            // The cast to the exact base matters: the class has two bases at different addresses,
            // and the caller gets only a void pointer.
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text type) const override {
        switch (type) {
            case QAccessible::Name:
                return Spin().Name();
            case QAccessible::Value:
                return QString::number(Spin().Position());
            default:
                return QAccessibleWidget::text(type);
        }
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QVariant currentValue() const override { return int(Spin().Position()); }
    // As the thumb moved by the user, so the dialog hears of it.
    void setCurrentValue(const QVariant& value) override {
        // The value may lie outside the range, since Act passes it through the clamping of
        // SetPosition.
        Spin().Act(Notify::ThumbPosition, value.toInt());
    }
    QVariant maximumValue() const override { return int(Spin().High()); }
    QVariant minimumValue() const override { return int(Spin().Low()); }
    QVariant minimumStepSize() const override { return 1; }

    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString& action) override {
        if (action == increaseAction()) {
            Spin().Act(Notify::LineUp);
        } else if (action == decreaseAction()) {
            Spin().Act(Notify::LineDown);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    SpinControl& Spin() const { return *static_cast<SpinControl*>(widget()); }
};

// Gives null for other objects, so Qt can go on to its other factories.
QAccessibleInterface* AccessibleSpinControlFor(const QString&, QObject* object) {
    auto* spin = qobject_cast<SpinControl*>(object);
    return spin != nullptr ? new AccessibleSpinControl(spin) : nullptr;
}

}  // namespace

SpinControl::SpinControl(QWidget* parent)
    : QWidget(parent), up_(MakeArrow(this, Qt::UpArrow)), down_(MakeArrow(this, Qt::DownArrow)) {
    // The static makes the first spinner install the factory, once for the whole process.
    static const bool accessible = (QAccessible::installFactory(&AccessibleSpinControlFor), true);
    (void)accessible;
    setFocusPolicy(Qt::ClickFocus);
    // A click on an arrow focuses the spinner, so the keys work on it afterwards.
    connect(up_, &QToolButton::pressed, this, [this] { setFocus(Qt::MouseFocusReason); });
    connect(down_, &QToolButton::pressed, this, [this] { setFocus(Qt::MouseFocusReason); });
    connect(up_, &QToolButton::clicked, this, [this] { Act(Notify::LineUp); });
    connect(down_, &QToolButton::clicked, this, [this] { Act(Notify::LineDown); });
}

// Keeps low_ <= high_, which std::clamp in SetPosition requires. For example, a range of 10 to 5
// becomes 10 to 10. The last call brings the current position into the new range.
void SpinControl::SetRange(int low, int high) {
    low_ = ClampToInt16(low);
    high_ = std::max(low_, ClampToInt16(high));
    SetPosition(position_);
}

void SpinControl::SetPosition(int position) {
    const std::int16_t clamped = std::clamp(ClampToInt16(position), low_, high_);
    if (clamped != position_) {
        position_ = clamped;
        QAccessibleValueChangeEvent event(this, int(position_));
        QAccessible::updateAccessibility(&event);
    }
}

QString SpinControl::Name() const {
    if (!accessibleName().isEmpty()) {
        return accessibleName();
    }
    return caption_ ? caption_->text() : QString();
}

// The order matters: for a range of 100..200 with position 150, a spinner still at its initial
// 0..100 would cut the position to 100 if it were set first.
void SpinControl::Load(const SpinRange& range) {
    SetRange(range.Low, range.High);
    SetPosition(range.Position);
}

// The steps are signed and subtracted on the way up: with a line step of -1, LineUp takes 5 to 5 -
// (-1) = 6. The result is clamped twice, to 16 bits here and to the range in SetPosition.
// SpinChanged follows even when the position was already at its end.
void SpinControl::Act(Notify action, int thumb) {
    // Steps computed in a wide type, so a large step at a range end cannot wrap.
    const long long position = position_;
    switch (action) {
        case Notify::LineUp:
            SetPosition(ClampToInt16(position - lineStep_));
            break;
        case Notify::LineDown:
            SetPosition(ClampToInt16(position + lineStep_));
            break;
        case Notify::PageUp:
            SetPosition(ClampToInt16(position - pageStep_));
            break;
        case Notify::PageDown:
            SetPosition(ClampToInt16(position + pageStep_));
            break;
        case Notify::Top:
            SetPosition(low_);
            break;
        case Notify::Bottom:
            SetPosition(high_);
            break;
        case Notify::ThumbTrack:
        case Notify::ThumbPosition:
            SetPosition(thumb);
            break;
        default:
            return;  // not a spinner action
    }
    emit SpinChanged(action);
}

namespace {

// The keys of a focused scroll bar; a number field takes the first four, since Home and End move
// its cursor.
constexpr std::pair<int, Notify> kSpinnerKeys[] = {
    {Qt::Key_Up, Notify::LineUp},     {Qt::Key_Down, Notify::LineDown},
    {Qt::Key_PageUp, Notify::PageUp}, {Qt::Key_PageDown, Notify::PageDown},
    {Qt::Key_Home, Notify::Top},      {Qt::Key_End, Notify::Bottom},
};
constexpr std::size_t kNumberFieldKeys = 4;

// Looks only at the first `keys` entries of the table, so the order of the entries decides which
// keys a number field shares with the spinner.
std::optional<Notify> SpinnerAction(const QKeyEvent& event, std::size_t keys) {
    for (std::size_t i = 0; i < keys; ++i) {
        if (event.key() == kSpinnerKeys[i].first) {
            return kSpinnerKeys[i].second;
        }
    }
    return std::nullopt;
}

}  // namespace

void SpinControl::keyPressEvent(QKeyEvent* event) {
    if (const std::optional<Notify> action = SpinnerAction(*event, std::size(kSpinnerKeys))) {
        Act(*action);
        return;
    }
    QWidget::keyPressEvent(event);
}

// One event is one line step, however large its delta. Accepting it also when there is no vertical
// movement keeps it from going on to the parent.
void SpinControl::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta != 0) {
        Act(delta > 0 ? Notify::LineUp : Notify::LineDown);
    }
    event->accept();
}

void SpinControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // At an odd height the lower arrow gets the extra pixel: 21 is split into 10 and 11.
    const int upper = height() / 2;
    up_->setGeometry(0, 0, width(), upper);
    down_->setGeometry(0, upper, width(), height() - upper);
}

// Works from left to right in one pass and gives up at the first character that does not fit, so a
// trailing blank is refused too. Examples: "  -12" gives -12, "$1F" gives 31, "$FFFFFFFF" gives
// -1, and "12a", "$" and "+" give nothing.
std::optional<std::int32_t> ReadNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    if (i == text.size()) {
        return std::nullopt;
    }
    if (text[i] == '$') {
        ++i;
        const std::size_t digitsStart = i;
        std::uint32_t value = 0;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            int digit = 0;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else {
                return std::nullopt;
            }
            // Counts digits, not value, so leading zeros count as well: "$000000001" is refused.
            if (i - digitsStart >= 8) {
                return std::nullopt;  // a ninth digit leaves 32 bits
            }
            value = (value << 4) | static_cast<std::uint32_t>(digit);
        }
        if (i == digitsStart) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(value);
    }
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t digitsStart = i;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        // Tested after each digit, so value cannot overflow however long the text is. The limit is
        // one above the largest positive number, because -2147483648 is still valid; the positive
        // case is sorted out after the sign is applied.
        if (value > 2147483648LL) {
            return std::nullopt;
        }
    }
    if (i == digitsStart) {
        return std::nullopt;
    }
    if (negative) {
        value = -value;
    }
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::string NumberRangeMessage(int min, int max) {
    // Large enough for two numbers of eleven characters each: 42 characters of fixed text, 22 for
    // the numbers and the closing zero make 65.
    char text[80];
    std::snprintf(text, sizeof text, "Es sind nur Zahlen zwischen %i und %i erlaubt.", min, max);
    return text;
}

NumberEdit::NumberEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignCenter);
    connect(this, &QLineEdit::textChanged, this, &NumberEdit::CarryToSpinner);
}

// The field keeps only a pointer to the spinner, which must live as long as the field is used.
// Until this call there is no spinner, and the keys and the coupling do nothing to one. The limits
// are those for typed numbers and may differ from the spinner's own range.
void NumberEdit::Setup(int capacity, int min, int max, SpinControl& spinner) {
    setMaxLength(std::max(1, capacity));
    min_ = ClampToInt16(min);
    max_ = ClampToInt16(max);
    spinner_ = &spinner;
}

void NumberEdit::ShowSpinner(int width) {
    if (spinner_ != nullptr) {
        setText(QString::fromStdString(NumberText(spinner_->Position(), width)));
    }
}

namespace {

std::optional<std::int32_t> ReadField(const QLineEdit& field) {
    return ReadNumber(Cp1252FromQString(field.text().left(kReadTextLimit)));
}

}  // namespace

// Unfinished input leaves the spinner alone: with limits 10..59, typing 45 first gives 4, which is
// ignored, and then 45, which moves it. The move sends no SpinChanged, so it cannot make a dialog
// rewrite the text under the user's cursor.
void NumberEdit::CarryToSpinner() {
    if (!isModified() || spinner_ == nullptr || text().isEmpty()) {
        return;
    }
    const std::optional<std::int32_t> number = ReadField(*this);
    if (number && *number >= min_ && *number <= max_) {
        spinner_->SetPosition(*number);
    }
}

void NumberEdit::keyPressEvent(QKeyEvent* event) {
    // Alone: Shift with them selects text.
    const bool alone = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const std::optional<Notify> action = SpinnerAction(*event, kNumberFieldKeys);
    if (alone && action && spinner_ != nullptr) {
        spinner_->Act(*action);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// Applies the same limits as CarryToSpinner, but here an empty text fails. A dialog can refuse to
// close on false, with the field ready to be overtyped.
bool NumberEdit::Check(MessageBoxService& boxes) {
    const std::optional<std::int32_t> number = ReadField(*this);
    if (number && *number >= min_ && *number <= max_) {
        return true;
    }
    boxes.Show(NumberRangeMessage(min_, max_), "Eingabefehler", mb::kOk | mb::kIconExclamation);
    // Done after the box has returned, since the box takes the focus while it is open.
    selectAll();
    setFocus(Qt::OtherFocusReason);
    return false;
}

}  // namespace klw
