#pragma once

// The settings dialog: the clock hands' radii, thicknesses and shapes, the second hand, and the
// general options. It works on the main window's SettingsForm itself.
//
// Entry point for the main window's command "Allgemeines":
//
//   bool changed = false;
//   if (RunSettingsDialog(&window, window.Settings(), changed) == kIdOk && changed) {
//       ...SaveSettings, repaint the icon...
//   }
//
// The form is written only when the dialog is confirmed ("Übernehmen" or Enter): every control
// is read back, including a position the spinner clamped into its range. `changed` tells
// whether any of the twenty-one controls then showed another value than when the dialog opened;
// moving a spinner away and back again is no change. Cancelling leaves the form as it was and
// `changed` false. A dialog that cannot be built reports itself (the framework's creation box)
// and gives 2.

#include "settings_form.h"
#include "template_dialog.h"

namespace klw {

class SettingsDialog : public TemplateDialog {
    Q_OBJECT
  public:
    SettingsDialog(QWidget* owner, SettingsForm& form, bool& settingsChanged);

  protected:
    void SetupWindow() override;
    bool CanClose() override;

  private:
    void ShowValue(int spinnerId);

    bool& settingsChanged_;
};

int RunSettingsDialog(QWidget* owner, SettingsForm& form, bool& settingsChanged);

}  // namespace klw
