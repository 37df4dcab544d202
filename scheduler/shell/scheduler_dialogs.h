#pragma once

#include <string>

#include "settings_form.h"

namespace klw {

class ClockWindow;

// The main window's way into the dialogs: the execution list over the window's entry list
// (saved when it is left with a change), the settings dialog on its form, and the task list.
void OpenExecutionListFor(ClockWindow& window, const std::string& proposedCommand);
int RunSettingsDialogFor(ClockWindow& window, SettingsForm& form, bool& settingsChanged);
// "Wechseln zu...": the task list of the desktop's windows.
void OpenTaskListFor(ClockWindow& window);

}  // namespace klw
