/*
 * Builds a modal dialog out of a template and moves values between its controls and a caller's
 * record. The constructor finds the template, sets the font and makes the widgets; the derived
 * constructor then adds bindings and handlers by control number. Run() loads the bindings, calls
 * SetupWindow() and enters the modal loop, during which the widgets' signals reach the handlers
 * through Dispatch(). Confirm() first checks, then asks CanClose(), and only then stores, so a
 * refused confirmation leaves the record as it was. A failure during construction is kept in
 * creationError_ and comes out when Run() is called.
 */
#include "template_dialog.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <utility>

#include "qt_text.h"

namespace klw {

namespace {

// The template fonts are the platform's font names; Helv is its sans serif.
QFont TemplateFont(const DialogTemplate& dialog) {
    QFont font(dialog.fontName == "Helv"
                   ? QStringLiteral("Helvetica")
                   : QString::fromUtf8(dialog.fontName.data(),
                                       static_cast<qsizetype>(dialog.fontName.size())));
    // Counts when the named family is not installed: Qt then looks for another sans serif font.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(dialog.pointSize);
    return font;
}

QString Text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// a * b / c rounded to the nearest whole number, as dialog units are converted.
int MulDiv(int a, int b, int c) {
    // The product is taken in 64 bits so that it cannot overflow; c has to be positive. Halves
    // round away from zero: 10 * 7 / 4 is 17.5, computed as (70 + 2) / 4 = 18, and -70 gives -18.
    const long long product = static_cast<long long>(a) * b;
    return static_cast<int>(product >= 0 ? (product + c / 2) / c : (product - c / 2) / c);
}

// Cuts by bytes, which in code page 1252 are whole characters. A negative capacity means no limit,
// 0 leaves an empty text.
std::string Capped(std::string text, int capacity) {
    if (capacity >= 0 && text.size() > static_cast<std::size_t>(capacity)) {
        text.resize(static_cast<std::size_t>(capacity));
    }
    return text;
}

// A group box as the templates mean it: a frame whose top line runs through the middle of its
// title, so controls placed just below the title stay clear of the line. To assistive
// technology it is a grouping named by its title.
class GroupFrame : public QWidget {
  public:
    GroupFrame(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(title);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        const int top = metrics.height() / 2;
        painter.setPen(palette().color(QPalette::Dark));
        // With a one pixel pen drawRect() covers one pixel more than the width and height it is
        // given, hence the - 1: the right and bottom lines would otherwise fall outside the
        // widget.
        painter.drawRect(0, top, width() - 1, height() - top - 1);
        if (title_.isEmpty()) {
            return;
        }
        const int indent = metrics.averageCharWidth();
        // One average character wider than the title; as the title is centred, half a character
        // stays free on each side of it.
        const QRect titleArea(indent, 0, metrics.horizontalAdvance(title_) + indent,
                              metrics.height());
        // Wipes out the piece of the top line behind the title, so it has to come after the frame
        // and before the text.
        painter.fillRect(titleArea, palette().color(QPalette::Window));
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::WindowText));
        painter.drawText(titleArea, Qt::AlignCenter, title_);
    }

  private:
    QString title_;
};

// The grey line between controls; a separator to assistive technology.
class SeparatorLine : public QFrame {
  public:
    explicit SeparatorLine(QWidget* parent) : QFrame(parent) {
        setFrameStyle(QFrame::HLine | QFrame::Sunken);
        setFocusPolicy(Qt::NoFocus);
    }
};

// Qt asks this factory about objects of other classes too; nullptr leaves those to Qt's own
// interfaces. The two classes have no Q_OBJECT, so dynamic_cast tells them apart where
// qobject_cast could not.
QAccessibleInterface* AccessibleTemplateControl(const QString&, QObject* object) {
    if (auto* group = dynamic_cast<GroupFrame*>(object)) {
        return new QAccessibleWidget(group, QAccessible::Grouping);
    }
    if (auto* line = dynamic_cast<SeparatorLine*>(object)) {
        return new QAccessibleWidget(line, QAccessible::Separator);
    }
    return nullptr;
}

// Only the control's top left corner counts, with the group's left and top edges inside and its
// right and bottom edges outside: a group at x 10 with width 50 takes in x 10 to 59. A control
// that sticks out of the box still belongs to it.
bool Inside(const ControlTemplate& control, const ControlTemplate& group) {
    return control.x >= group.x && control.y >= group.y && control.x < group.x + group.width &&
           control.y < group.y + group.height;
}

// The title of the group box the control stands in; empty when it stands in none.
QString GroupTitle(const ControlTemplate& control, std::span<const ControlTemplate> controls) {
    // The first box in template order wins when several contain the control. The address
    // comparison keeps a group box from standing in itself, so the control passed in must be the
    // element of this very list, not a copy.
    for (const ControlTemplate& group : controls) {
        if (group.kind == ControlKind::GroupBox && &group != &control && Inside(control, group)) {
            return Text(group.text);
        }
    }
    return {};
}

bool IsField(ControlKind kind) {
    return kind == ControlKind::Edit || kind == ControlKind::NumberField ||
           kind == ControlKind::ComboBox || kind == ControlKind::ListBox;
}

}  // namespace

// A horizontal unit is a quarter of the average letter width, a vertical one an eighth of the line
// height. The average over the 52 letters is rounded: 390 pixels give 390 / 26 = 15, then (15 + 1)
// / 2 = 8. With an average of 7 and a line height of 16, the point (10, 10) becomes (18, 20).
QRect DialogUnitsToPixels(const QFont& font, int x, int y, int width, int height) {
    const QFontMetrics metrics(font);
    const int average = (metrics.horizontalAdvance(QStringLiteral(
                             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                             26 +
                         1) /
                        2;
    const int lineHeight = metrics.height();
    return {MulDiv(x, average, 4), MulDiv(y, lineHeight, 8), MulDiv(width, average, 4),
            MulDiv(height, lineHeight, 8)};
}

bool ContinueAfterCreationFailure(MessageBoxService& boxes, int errorCode) {
    char text[64];
    std::snprintf(text, sizeof text, "Error code = %d. Continue?", errorCode);
    // Any answer but Yes counts as No, also a box closed in some other way.
    return boxes.Show(text, "Application Error", mb::kYesNo | mb::kIconStop) == mb::kIdYes;
}

// One control bound to one field of the value record.
struct detail::FieldBinding {
    // Filled in by the Bind methods right after the binding is made; IsChanged() searches by it.
    int id = kNoControlId;
    virtual ~FieldBinding() = default;
    virtual void Load() = 0;
    virtual void Store() = 0;
    // Passes unless a binding has a check of its own; that binding shows its message through the
    // dialog given here.
    virtual bool Check(TemplateDialog&) { return true; }
    virtual bool Changed() const = 0;
};

namespace {

// The binding refers to the caller's field and does not own it, so the record has to live as long
// as the dialog uses it. The same holds for the other bindings below.
class TextBinding : public detail::FieldBinding {
  public:
    TextBinding(QWidget* control, std::string& field, int capacity)
        : control_(control), field_(field), capacity_(capacity) {}
    void Load() override {
        // The cut text is noted, not the field itself, so that cutting alone does not count as a
        // change: "Montag" with capacity 4 is shown and noted as "Mont", and Changed() stays false
        // until the control shows something else.
        noted_ = Capped(field_, capacity_);
        const QString text = QStringFromCp1252(noted_);
        if (auto* edit = qobject_cast<QLineEdit*>(control_)) {
            // The limit comes before the text, since an older, smaller one would cut it. With
            // capacity 0 the edit still takes one character, but Capped() drops it when the value
            // is read.
            edit->setMaxLength(std::max(1, capacity_));
            // setText() sends textChanged when the text differs, so a handler of this control can
            // run during loading, when the bindings after it are not loaded yet.
            edit->setText(text);
        } else if (auto* label = qobject_cast<QLabel*>(control_)) {
            label->setText(text);
        }
    }
    void Store() override { field_ = Current(); }
    bool Changed() const override { return Current() != noted_; }

  protected:
    std::string Current() const {
        if (auto* edit = qobject_cast<QLineEdit*>(control_)) {
            return Capped(Cp1252FromQString(edit->text()), capacity_);
        }
        if (auto* label = qobject_cast<QLabel*>(control_)) {
            return Capped(Cp1252FromQString(label->text()), capacity_);
        }
        return {};
    }
    QWidget* control_;
    std::string& field_;
    int capacity_;
    std::string noted_;
};

class NumberBinding : public TextBinding {
  public:
    NumberBinding(NumberEdit* control, std::string& field, int capacity)
        : TextBinding(control, field, capacity), number_(control) {}
    // The check gets the dialog's box service, so its message goes where the dialog's other
    // messages go, including a service set by SetMessageBoxService().
    bool Check(TemplateDialog& dialog) override { return number_->Check(dialog.Boxes()); }

  private:
    NumberEdit* number_;
};

// The tracked controls: each notes the value it shows when it is loaded from the record, and
// tells later whether it shows another one now.

template <class Flag>
class TrackedCheckBox : public detail::FieldBinding {
  public:
    // Flag is the integer type of the field, signed or unsigned. Any value but 0 loads as checked,
    // and storing writes 1 or 0: a field holding 5 comes back as 1 even if the user touched
    // nothing.
    TrackedCheckBox(QAbstractButton* control, Flag& field) : control_(control), field_(field) {}
    void Load() override {
        Show(field_ != 0);
        noted_ = control_->isChecked();
    }
    void Store() override { field_ = control_->isChecked() ? 1 : 0; }
    bool Changed() const override { return control_->isChecked() != noted_; }

  protected:
    // setChecked() sends no clicked signal, so loading does not run the control's handler. Radio
    // buttons override this step only and share the rest.
    virtual void Show(bool checked) { control_->setChecked(checked); }
    QAbstractButton* control_;

  private:
    Flag& field_;
    bool noted_ = false;
};

template <class Flag>
class TrackedRadioButton : public TrackedCheckBox<Flag> {
  public:
    TrackedRadioButton(QAbstractButton* control, QButtonGroup* group, Flag& field)
        : TrackedCheckBox<Flag>(control, field), group_(group) {}

  protected:
    void Show(bool checked) override {
        // A radio group could not show all its buttons clear otherwise.
        group_->setExclusive(false);
        // control_ comes from a base class that depends on Flag, so the compiler finds it only
        // through this->.
        this->control_->setChecked(checked);
        group_->setExclusive(true);
    }

  private:
    QButtonGroup* group_;
};

class TrackedScrollBar : public detail::FieldBinding {
  public:
    TrackedScrollBar(SpinControl* control, SpinRange& field) : control_(control), field_(field) {}
    void Load() override {
        control_->Load(field_);
        // Read back from the control after loading, so Changed() compares two positions of the
        // control and not the position with the raw field. A change of the range alone is not seen
        // as a change.
        noted_ = control_->Position();
    }
    void Store() override { field_ = control_->Store(); }
    bool Changed() const override { return control_->Position() != noted_; }

  private:
    SpinControl* control_;
    SpinRange& field_;
    std::int16_t noted_ = 0;
};

class IndexBinding : public detail::FieldBinding {
  public:
    IndexBinding(IndexComboBox* control, std::int16_t& field) : control_(control), field_(field) {}
    void Load() override {
        // The index is remembered even while the list is empty. SetupWindow(), which runs after
        // the loading, can then fill the list and select the remembered line; Changed() also
        // compares with this index.
        control_->Remember(field_);
        if (control_->count() > 0) {
            control_->SelectRemembered();
        }
    }
    void Store() override { field_ = control_->SelIndex(); }
    bool Changed() const override { return control_->SelIndex() != control_->Remembered(); }

  private:
    IndexComboBox* control_;
    std::int16_t& field_;
};

}  // namespace

TemplateDialog::TemplateDialog(QWidget* owner, std::string_view templateName)
    : QDialog(ModalParent(owner)), template_(FindDialogTemplate(templateName)), ownBoxes_(this) {
    // The static makes the registration happen once per process, with the first dialog. The comma
    // expression is there because installFactory() returns nothing that could initialise a
    // variable.
    static const bool accessible = (QAccessible::installFactory(&AccessibleTemplateControl), true);
    (void)accessible;
    UseModalFrame(*this);
    if (template_ == nullptr) {
        // The object stays usable without controls: Control() returns nullptr, the derived
        // constructor's Bind calls add nothing, and Run() reports the failure.
        creationError_ = kErrorInvalidWindow;
        return;
    }
    setWindowTitle(Text(template_->caption));
    // Must come before the size and the controls, because each conversion of dialog units measures
    // font().
    setFont(TemplateFont(*template_));
    setFixedSize(DialogUnitsToPixels(font(), 0, 0, template_->width, template_->height).size());
    BuildControls();
}

// Defined here and not in the header, where FieldBinding is only declared: destroying the bindings
// needs the complete type.
TemplateDialog::~TemplateDialog() = default;

void TemplateDialog::BuildControls() {
    QWidget* previousTabStop = nullptr;
    std::vector<QWidget*> frames;
    // One widget for each template entry, in the same order; NameControls() relies on made[i]
    // belonging to controls[i].
    std::vector<QWidget*> made;
    for (const ControlTemplate& control : template_->controls) {
        QWidget* widget = MakeControl(control);
        made.push_back(widget);
        widget->setGeometry(
            DialogUnitsToPixels(font(), control.x, control.y, control.width, control.height));
        if (control.kind == ControlKind::ComboBox) {
            // The template height is that of the opened list; closed it is one edit high.
            const QRect closed =
                DialogUnitsToPixels(font(), control.x, control.y, control.width, 12);
            widget->setGeometry(closed);
            // What remains below the closed line is divided into lines of 8 units: a template
            // height of 60 gives (60 - 12) / 8 = 6 visible lines. The lower bound of 1 covers
            // heights too small for a list.
            static_cast<QComboBox*>(widget)->setMaxVisibleItems(
                std::max(1, (control.height - 12) / 8));
        }
        widget->setEnabled(!control.Has(ctl::kDisabled));
        if (control.Has(ctl::kTabStop)) {
            widget->setFocusPolicy(Qt::StrongFocus);
            // Each tab stop is chained to the one before it, so the Tab key follows the order of
            // the template.
            if (previousTabStop != nullptr) {
                setTabOrder(previousTabStop, widget);
            }
            previousTabStop = widget;
        } else if (widget->focusPolicy() != Qt::NoFocus) {
            // Without the tab stop flag the Tab key passes the control by, but a click still gives
            // it the focus.
            widget->setFocusPolicy(Qt::ClickFocus);
        }
        if (control.kind == ControlKind::GroupBox || control.kind == ControlKind::Frame ||
            control.kind == ControlKind::Line) {
            // Frames often cover the area of other controls; the mouse passes through them to what
            // lies there.
            widget->setAttribute(Qt::WA_TransparentForMouseEvents);
            frames.push_back(widget);
        }
        // When a number occurs twice, the first control keeps it; the later one is shown but
        // cannot be reached by number.
        if (control.id != kNoControlId && controls_.count(control.id) == 0) {
            controls_[control.id] = widget;
        }
    }
    // Frames are drawn behind the controls they surround, wherever the template lists them.
    for (QWidget* frame : frames) {
        // lower() puts a widget below all its siblings, so of two frames the one listed later ends
        // up furthest back.
        frame->lower();
    }
    NameControls(made);
}

// Names for assistive technology, from the template as a reader sees the dialog: a label names
// the field that follows it (as its buddy: Qt reads an edit's name from it, so the name follows
// the label's text, and reports it as the label of a combo box), a spinner has the name of the
// number field before it or of the caption above it; a label right after a black frame is a
// value shown in that frame, not a caption. A control without a caption is named by its group
// box; the others in a group box have its title as their description.
void TemplateDialog::NameControls(const std::vector<QWidget*>& made) {
    const std::span<const ControlTemplate> controls = template_->controls;
    // The last label not yet used as a caption. It waits across buttons and check boxes until a
    // field or an unpaired spinner takes it, and a newer label replaces it. For label, number
    // field, spinner the field takes the label and the spinner gets the same one through
    // fieldCaption.
    QLabel* caption = nullptr;
    QLabel* fieldCaption = nullptr;  // the caption of the field just before
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const ControlTemplate& control = controls[i];
        QWidget* widget = made[i];
        const bool framedValue = i > 0 && controls[i - 1].kind == ControlKind::Frame;
        QLabel* named = nullptr;
        if (control.kind == ControlKind::Label && !framedValue) {
            caption = static_cast<QLabel*>(widget);
        } else if (IsField(control.kind)) {
            // Taking the caption also clears it, so that one label does not name two fields.
            named = std::exchange(caption, nullptr);
            if (named != nullptr) {
                named->setBuddy(widget);
                // Qt names a list by its buddy label only when told; a combo box it names by
                // its line, and by the label it is labelled by (the buddy).
                if (control.kind == ControlKind::ListBox) {
                    // A copy of the text at this moment: a label changed later does not change the
                    // list's name.
                    widget->setAccessibleName(named->text());
                }
            }
        } else if (control.kind == ControlKind::Spinner) {
            const bool paired = i > 0 && controls[i - 1].kind == ControlKind::NumberField;
            named = paired ? fieldCaption : std::exchange(caption, nullptr);
            static_cast<SpinControl*>(widget)->SetCaption(named);
        }
        // Set anew for every control, so it speaks only of the direct predecessor; a button
        // between field and spinner ends the pairing.
        fieldCaption = IsField(control.kind) ? named : nullptr;
        const QString group = GroupTitle(control, controls);
        // A combo box is left out: without a caption it gets the group's title as a description,
        // not as its name.
        const bool needsName = (IsField(control.kind) && control.kind != ControlKind::ComboBox) ||
                               control.kind == ControlKind::Spinner;
        if (needsName && named == nullptr && !group.isEmpty()) {
            widget->setAccessibleName(group);
        } else if (control.kind != ControlKind::GroupBox && !group.isEmpty()) {
            widget->setAccessibleDescription(group);
        }
    }
}

QWidget* TemplateDialog::MakeControl(const ControlTemplate& control) {
    // The handlers' lambdas below capture this copy, since they outlive the call. The widgets are
    // children of the dialog, which deletes them.
    const int id = control.id;
    const QString text = Text(control.text);
    switch (control.kind) {
        case ControlKind::Label: {
            auto* label = new QLabel(text, this);
            // QLabel would otherwise guess the format and could show a text with angle brackets as
            // markup. Bound record texts end up in these labels too.
            label->setTextFormat(Qt::PlainText);
            // Right alignment wins when a template sets both flags.
            const Qt::Alignment horizontal = control.Has(ctl::kRight)    ? Qt::AlignRight
                                             : control.Has(ctl::kCenter) ? Qt::AlignHCenter
                                                                         : Qt::AlignLeft;
            label->setAlignment(horizontal | Qt::AlignVCenter);
            return label;
        }
        case ControlKind::Edit:
        case ControlKind::NumberField: {
            QLineEdit* edit = control.kind == ControlKind::NumberField ? new NumberEdit(this)
                                                                       : new QLineEdit(this);
            edit->setText(text);
            if (control.Has(ctl::kCenter)) {
                edit->setAlignment(Qt::AlignCenter);
            }
            connect(edit, &QLineEdit::textChanged, this,
                    [this, id] { Dispatch(id, Notify::Changed); });
            return edit;
        }
        case ControlKind::Spinner: {
            auto* spin = new SpinControl(this);
            connect(spin, &SpinControl::SpinChanged, this,
                    [this, id](Notify action) { Dispatch(id, action); });
            return spin;
        }
        case ControlKind::CheckBox:
        case ControlKind::RadioButton: {
            QAbstractButton* button = nullptr;
            if (control.kind == ControlKind::CheckBox) {
                button = new QCheckBox(text, this);
            } else {
                // The button group of the template's group makes the buttons exclusive (and can
                // show them all clear); the button keeps Qt's auto-exclusive default, by which
                // assistive technology tells a radio button from a check box.
                auto* radio = new QRadioButton(text, this);
                // A flagged radio button opens a new group and the unflagged ones after it join:
                // flagged, plain, flagged, plain makes two groups of two. The flag is looked at on
                // radio buttons only, and the first one opens a group even without it.
                if (control.Has(ctl::kGroup) || radioGroups_.empty()) {
                    radioGroups_.push_back(new QButtonGroup(this));
                }
                radioGroups_.back()->addButton(radio);
                button = radio;
            }
            if (control.Has(ctl::kTextLeft)) {
                // Puts the box or circle to the right of its text.
                button->setLayoutDirection(Qt::RightToLeft);
            }
            connect(button, &QAbstractButton::clicked, this,
                    [this, id] { Dispatch(id, Notify::Clicked); });
            return button;
        }
        case ControlKind::GroupBox:
            return new GroupFrame(text, this);
        case ControlKind::PushButton: {
            auto* button = new QPushButton(text, this);
            button->setDefault(control.Has(ctl::kDefault));
            // Buttons 1 and 2 do not go through Dispatch(), so a handler registered for them is
            // not called.
            if (id == kIdOk) {
                connect(button, &QPushButton::clicked, this, &TemplateDialog::Confirm);
            } else if (id == kIdCancel) {
                connect(button, &QPushButton::clicked, this, &TemplateDialog::reject);
            } else {
                connect(button, &QPushButton::clicked, this,
                        [this, id] { Dispatch(id, Notify::Clicked); });
            }
            return button;
        }
        case ControlKind::ListBox: {
            auto* list = new ListBox(this, control.Has(ctl::kSorted));
            connect(list, &ListBox::Notified, this,
                    [this, id](Notify code) { Dispatch(id, code); });
            return list;
        }
        case ControlKind::ComboBox: {
            auto* combo = new IndexComboBox(this);
            connect(combo, &IndexComboBox::Notified, this,
                    [this, id](Notify code) { Dispatch(id, code); });
            return combo;
        }
        case ControlKind::Frame: {
            auto* frame = new QFrame(this);
            frame->setFrameStyle(QFrame::Box | QFrame::Plain);
            frame->setFocusPolicy(Qt::NoFocus);
            return frame;
        }
        case ControlKind::Line:
            return new SeparatorLine(this);
    }
    // Reached only by a kind that no case names. BuildControls() uses the result without testing
    // it, so there has to be a widget.
    return new QWidget(this);
}

QWidget* TemplateDialog::Control(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

// Finds the control for a binding and makes sure of its kind, which is what makes the static_casts
// in the Bind methods valid. The first failure is kept: a missing template is not overwritten by
// the binding errors that follow from it.
QWidget* TemplateDialog::BindTarget(int id, std::initializer_list<ControlKind> kinds) {
    const ControlTemplate* control = template_ != nullptr ? template_->Find(id) : nullptr;
    if (control == nullptr || std::find(kinds.begin(), kinds.end(), control->kind) == kinds.end()) {
        if (creationError_ == 0) {
            creationError_ = kErrorInvalidChild;
        }
        return nullptr;
    }
    return Control(id);
}

void TemplateDialog::BindText(int id, std::string& field, int capacity) {
    if (QWidget* control = BindTarget(id, {ControlKind::Label, ControlKind::Edit})) {
        bindings_.push_back(std::make_unique<TextBinding>(control, field, capacity));
        bindings_.back()->id = id;
    }
}

// Ties the edit to its spinner, and needs both to exist. The spinner's own range is not bound
// here; that takes a BindSpin() of its own.
void TemplateDialog::BindNumber(int id, std::string& field, int capacity, int min, int max,
                                int spinnerId) {
    QWidget* control = BindTarget(id, {ControlKind::NumberField});
    QWidget* spinner = BindTarget(spinnerId, {ControlKind::Spinner});
    if (control != nullptr && spinner != nullptr) {
        auto* number = static_cast<NumberEdit*>(control);
        number->Setup(capacity, min, max, *static_cast<SpinControl*>(spinner));
        bindings_.push_back(std::make_unique<NumberBinding>(number, field, capacity));
        bindings_.back()->id = id;
    }
}

namespace {

template <class Flag>
std::unique_ptr<detail::FieldBinding> MakeCheckBinding(QWidget* control, Flag& flag) {
    auto* button = static_cast<QAbstractButton*>(control);
    // MakeControl() puts every radio button in a group and no check box, so the group tells the
    // two apart.
    if (button->group() != nullptr) {
        return std::make_unique<TrackedRadioButton<Flag>>(button, button->group(), flag);
    }
    return std::make_unique<TrackedCheckBox<Flag>>(button, flag);
}

}  // namespace

void TemplateDialog::BindCheck(int id, std::int16_t& flag) {
    if (QWidget* control = BindTarget(id, {ControlKind::CheckBox, ControlKind::RadioButton})) {
        bindings_.push_back(MakeCheckBinding(control, flag));
        bindings_.back()->id = id;
    }
}

void TemplateDialog::BindCheck(int id, std::uint16_t& flag) {
    if (QWidget* control = BindTarget(id, {ControlKind::CheckBox, ControlKind::RadioButton})) {
        bindings_.push_back(MakeCheckBinding(control, flag));
        bindings_.back()->id = id;
    }
}

void TemplateDialog::BindSpin(int id, SpinRange& range) {
    if (QWidget* control = BindTarget(id, {ControlKind::Spinner})) {
        bindings_.push_back(
            std::make_unique<TrackedScrollBar>(static_cast<SpinControl*>(control), range));
        bindings_.back()->id = id;
    }
}

void TemplateDialog::BindIndex(int id, std::int16_t& index) {
    if (QWidget* control = BindTarget(id, {ControlKind::ComboBox})) {
        bindings_.push_back(
            std::make_unique<IndexBinding>(static_cast<IndexComboBox*>(control), index));
        bindings_.back()->id = id;
    }
}

// Answers from the first binding of that number, and false when there is none. It means something
// only once Run() has loaded the controls, as the noted values come from there.
bool TemplateDialog::IsChanged(int id) const {
    for (const auto& binding : bindings_) {
        if (binding->id == id) {
            return binding->Changed();
        }
    }
    return false;
}

// Compares what is shown now with what was loaded: a value changed and then set back does not
// count.
bool TemplateDialog::AnyChanged() const {
    for (const auto& binding : bindings_) {
        if (binding->Changed()) {
            return true;
        }
    }
    return false;
}

void TemplateDialog::Handle(int id, Handler handler) {
    handlers_[id] = std::move(handler);
}

void TemplateDialog::Dispatch(int id, Notify code) {
    const auto found = handlers_.find(id);
    // An empty function registered with Handle() switches the notifications off; calling it would
    // throw.
    if (found != handlers_.end() && found->second) {
        // A copy: the handler may replace itself.
        const Handler handler = found->second;
        handler(code);
    }
}

int TemplateDialog::Run() {
    if (creationError_ != 0) {
        // Made without an owner, since the dialog that failed is not on the screen.
        QtMessageBoxService unowned;
        MessageBoxService& boxes = failureBoxes_ != nullptr ? *failureBoxes_ : unowned;
        if (!ContinueAfterCreationFailure(boxes, creationError_)) {
            // exit() only tells the event loop to leave and then returns, so the caller still gets
            // kIdCancel and runs on until it is back in the loop.
            QCoreApplication::exit(EXIT_FAILURE);
        }
        return kIdCancel;
    }
    // Cleared before the loading and not after it, because a handler run by a Load() may already
    // call EndDialog(). 0 stands for no result yet.
    pendingResult_ = 0;
    for (const auto& binding : bindings_) {
        binding->Load();
    }
    SetupWindow();
    // The dialog was ended before its loop began: the result goes back at once and the window is
    // not shown.
    if (pendingResult_ != 0) {
        return pendingResult_;
    }
    running_ = true;
    const int result = exec();
    running_ = false;
    // Callers see only two results; a dialog ended in the loop with any number other than 1 counts
    // as cancelled.
    return result == kIdOk ? kIdOk : kIdCancel;
}

void TemplateDialog::EndDialog(int result) {
    // done() can only end a loop that runs. Before exec() the result is noted for Run() to find.
    if (running_) {
        done(result);
    } else {
        pendingResult_ = result;
    }
}

// Stops at the first check that fails, so the user gets one message at a time.
void TemplateDialog::Confirm() {
    for (const auto& binding : bindings_) {
        if (!binding->Check(*this)) {
            return;
        }
    }
    // The record still holds the old values here, so CanClose() has to read the controls, not the
    // fields.
    if (!CanClose()) {
        return;
    }
    for (const auto& binding : bindings_) {
        binding->Store();
    }
    EndDialog(kIdOk);
}

// Replaces QDialog's own result for a rejection, which is 0, by kIdCancel. Nothing is stored on
// this way out.
void TemplateDialog::reject() {
    EndDialog(kIdCancel);
}

}  // namespace klw
