/*
 * Connects the controls of the settings dialog, by number, to the fields of the caller's form.
 * Each spinner has a label showing its position, refreshed on every spinner notification and once
 * when the window is set up. On confirmation the result of the comparison goes into the caller's
 * flag, which must outlive the dialog.
 */
#include "settings_dialog.h"

#include "date_time.h"

namespace klw {

namespace {

constexpr int kFirstSpinner = 101;  // 101..109; the value label of 100 + k is 110 + k
constexpr int kSpinnerCount = 9;
constexpr int kLabelOffset = 10;

}  // namespace

SettingsDialog::SettingsDialog(QWidget* owner, SettingsForm& form, bool& settingsChanged)
    : TemplateDialog(owner, "EINSTELLUNG"), settingsChanged_(settingsChanged) {
    settingsChanged_ = false;
    // The order must follow the control numbers: entry 0 is spinner 101 with label 111, entry 8 is
    // spinner 109 with label 119.
    SpinRange* const spins[kSpinnerCount] = {
        &form.HourStart,   &form.HourEnd,     &form.HourWidth, &form.MinuteStart, &form.MinuteEnd,
        &form.MinuteWidth, &form.SecondStart, &form.SecondEnd, &form.SecondWidth,
    };
    for (int k = 0; k < kSpinnerCount; ++k) {
        const int id = kFirstSpinner + k;
        BindSpin(id, *spins[k]);
        Handle(id, [this, id](Notify) { ShowValue(id); });
    }
    BindCheck(121, form.HourLine);
    BindCheck(122, form.HourTriangle);
    BindCheck(124, form.MinuteLine);
    BindCheck(125, form.MinuteTriangle);
    BindCheck(127, form.SecondLine);
    BindCheck(128, form.SecondTriangle);
    BindCheck(134, form.ShowSecondHand);
    BindCheck(136, form.RememberIconPosition);
    BindCheck(138, form.ShowClock);
    BindCheck(140, form.Autostart);
    BindCheck(141, form.KeepRunLog);
    BindCheck(142, form.ShowInTray);
}

void SettingsDialog::ShowValue(int spinnerId) {
    if (QLabel* label = Label(spinnerId + kLabelOffset)) {
        label->setText(QString::fromStdString(NumberText(Spin(spinnerId)->Position(), 2)));
    }
}

void SettingsDialog::SetupWindow() {
    CenterWindow(*this);
    // Negative steps make the upper arrow count up, because a spinner subtracts its step on the
    // way up.
    for (int id = kFirstSpinner; id < kFirstSpinner + kSpinnerCount; ++id) {
        Spin(id)->SetLineStep(-1);
        Spin(id)->SetPageStep(-10);
    }
    // Setting a position sends no SpinChanged, so the labels need this first fill.
    for (int id = kFirstSpinner; id < kFirstSpinner + kSpinnerCount; ++id) {
        ShowValue(id);
    }
}

bool SettingsDialog::CanClose() {
    settingsChanged_ = AnyChanged();
    return true;
}

int RunSettingsDialog(QWidget* owner, SettingsForm& form, bool& settingsChanged) {
    SettingsDialog dialog(owner, form, settingsChanged);
    return dialog.Run();
}

}  // namespace klw
