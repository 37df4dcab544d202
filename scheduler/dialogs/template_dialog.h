#pragma once

// The scheduler's window framework layer on Qt Widgets: modal dialogs built from the templates
// in scheduler/resources, their controls bound by number, value records, handlers chosen by
// control number.
//
// How a dialog is built on it:
//
//   struct EntryForm { std::string Description; SpinRange HourSpin; std::int16_t AsIcon; ... };
//
//   class EntryEditorDialog : public TemplateDialog {
//   public:
//       EntryEditorDialog(QWidget* owner, EntryForm& form)
//           : TemplateDialog(owner, "HINZUDLG") {
//           // Bind in the record's field order: that is the order of loading, checking and
//           // storing (the creation order).
//           BindText(110, form.Description, 40);
//           BindNumber(112, form.HourText, 2, 0, 23, 113);   // field, capacity, Min, Max, spinner
//           BindSpin(113, form.HourSpin);
//           BindCheck(143, form.AsIcon);
//           BindIndex(118, form.MonthIndex);
//           Handle(113, [this](Notify) { Number(112)->ShowSpinner(2); });
//       }
//   protected:
//       void SetupWindow() override { ...; CenterWindow(*this); }  // after the controls are loaded
//       bool CanClose() override { ... }   // the dialog's own check, after the fields' checks
//   };
//
//   EntryEditorDialog dialog(owner, form);
//   if (dialog.Run() == kIdOk) { ...the form holds the stored values... }
//
// Run() loads every bound control from its field, runs SetupWindow() and then the modal loop
// (timers and the owner's other events keep being delivered). Button 1 (and Enter while it is
// enabled) runs each bound control's own check in binding order (a NumberEdit's range check),
// then CanClose(); when all pass, every bound control is stored into its field and Run() returns
// 1. Button 2, Esc and the close button return 2 and store nothing. EndDialog() called in
// SetupWindow() closes the dialog as soon as it has opened.
//
// Every template control exists from construction on and is reached by number (Label(), Edit(),
// Number(), Spin(), Button(), List(), Combo()); controls no field is bound to just show their
// template text. Handle(id, ...) gets every notification of that control with its Notify code
// (Clicked, Changed, SelChange, DoubleClick, the spinner actions); changes made by the program
// through ListBox and IndexComboBox send none. A NumberEdit carries typed input to its spinner
// itself before its handler runs; SpinControl counts up with the upper arrow (LineStep -1,
// PageStep -10). IsChanged(id) / AnyChanged() tell whether a bound control now differs from the
// value it was loaded with (the tracked controls). Boxes() shows message boxes owned by the
// dialog. Texts in the records are code page 1252 bytes, cut to the capacity given at binding.
// Assistive technology hears each control by the label the template puts before it, or by the
// group box it stands in (template_dialog.cpp, NameControls).
//
// A template that does not exist or a binding to a number the template lacks (or of another
// kind) is a creation failure: Run() then shows "Error code = <n>. Continue?" ("Application
// Error", stop icon, Ja/Nein, no owner); Nein ends the program, and either way Run() returns 2.

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialog_templates.h"
#include "list_controls.h"
#include "notification.h"
#include "platform.h"
#include "qt_services.h"
#include "spin_control.h"
#include "spin_range.h"
#include "window_frames.h"

class QButtonGroup;

namespace klw {

namespace detail {
struct FieldBinding;  // one control bound to one field of the value record
}

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// Creation failure numbers (negative, as the failure box shows them).
inline constexpr int kErrorInvalidWindow = -1;  // no template of that name
inline constexpr int kErrorInvalidChild = -2;   // a bound control missing or of another kind

// Shows the creation failure box (no owner) and returns true for Ja (go on), false for Nein.
bool ContinueAfterCreationFailure(MessageBoxService& boxes, int errorCode);

// Pixels of a dialog-unit rectangle under the given font (as the templates' dialogs use it).
QRect DialogUnitsToPixels(const QFont& font, int x, int y, int width, int height);

class TemplateDialog : public QDialog {
    Q_OBJECT
  public:
    using Handler = std::function<void(Notify)>;

    TemplateDialog(QWidget* owner, std::string_view templateName);
    ~TemplateDialog() override;

    // Modal; 1 confirmed with button 1, 2 cancelled (also after a creation failure).
    int Run();
    // Ends the dialog with that result; called while it opens (in SetupWindow) it closes as soon
    // as it has opened.
    void EndDialog(int result);

    int CreationError() const { return creationError_; }
    const DialogTemplate* Template() const { return template_; }

    // Controls by template number; nullptr when there is none of that number and kind.
    QWidget* Control(int id) const;
    template <class T>
    T* As(int id) const {
        return qobject_cast<T*>(Control(id));
    }
    QLabel* Label(int id) const { return As<QLabel>(id); }
    QLineEdit* Edit(int id) const { return As<QLineEdit>(id); }  // also a number field
    NumberEdit* Number(int id) const { return As<NumberEdit>(id); }
    SpinControl* Spin(int id) const { return As<SpinControl>(id); }
    // A push button, check box or radio button.
    QAbstractButton* Button(int id) const { return As<QAbstractButton>(id); }
    ListBox* List(int id) const { return As<ListBox>(id); }
    IndexComboBox* Combo(int id) const { return As<IndexComboBox>(id); }

    // Value record bindings, in the record's field order.
    void BindText(int id, std::string& field, int capacity);  // label or edit
    void BindNumber(int id, std::string& field, int capacity, int min, int max, int spinnerId);
    void BindCheck(int id, std::int16_t& flag);   // check box or radio button, 0 or 1
    void BindCheck(int id, std::uint16_t& flag);  // the same for an unsigned flag word
    void BindSpin(int id, SpinRange& range);
    void BindIndex(int id, std::int16_t& index);  // combo box, -1 none
    // Whether the bound control now shows another value than when it was loaded.
    bool IsChanged(int id) const;
    bool AnyChanged() const;

    // The handler for every notification of control id (one per control; a later one replaces
    // it). Buttons 1 and 2 are the framework's own.
    void Handle(int id, Handler handler);

    // The boxes of this dialog and its controls: Qt's, owned by the dialog, unless another
    // service is given (tests give doubles).
    void SetMessageBoxService(MessageBoxService& boxes) { boxes_ = &boxes; }
    MessageBoxService& Boxes() { return boxes_ != nullptr ? *boxes_ : ownBoxes_; }
    // Where the creation failure box goes (tests give doubles) and how Nein ends the program.
    void SetFailureBoxService(MessageBoxService& boxes) { failureBoxes_ = &boxes; }

    // Cancellation: Esc and the close button.
    void reject() override;

  protected:
    // Runs after the controls are loaded, before the dialog shows.
    virtual void SetupWindow() {}
    // The dialog's own check on confirmation, after the controls' checks.
    virtual bool CanClose() { return true; }

  private:
    void BuildControls();
    void NameControls(const std::vector<QWidget*>& made);
    QWidget* MakeControl(const ControlTemplate& control);
    void Dispatch(int id, Notify code);
    void Confirm();
    QWidget* BindTarget(int id, std::initializer_list<ControlKind> kinds);

    const DialogTemplate* template_ = nullptr;
    int creationError_ = 0;
    std::map<int, QWidget*> controls_;
    std::vector<std::unique_ptr<detail::FieldBinding>> bindings_;
    std::map<int, Handler> handlers_;
    std::vector<QButtonGroup*> radioGroups_;
    MessageBoxService* boxes_ = nullptr;
    MessageBoxService* failureBoxes_ = nullptr;
    QtMessageBoxService ownBoxes_;
    bool running_ = false;
    int pendingResult_ = 0;
};

}  // namespace klw
