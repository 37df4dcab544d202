/*
 * Connects the main window to its dialogs through free functions, which the window can be given as
 * plain function pointers.
 */
#include "scheduler_dialogs.h"

#include "clock_window.h"
#include "execution_list_dialog.h"
#include "settings_dialog.h"
#include "task_list_dialog.h"

namespace klw {

void OpenExecutionListFor(ClockWindow& window, const std::string& proposedCommand) {
    OpenExecutionList(&window, window.State(), proposedCommand);
}

int RunSettingsDialogFor(ClockWindow& window, SettingsForm& form, bool& settingsChanged) {
    // Cleared before the dialog is built, so that a value left by the caller does not reach it.
    settingsChanged = false;
    SettingsDialog dialog(&window, form, settingsChanged);
    if (dialog.CreationError() != 0) {
        return -1;  // the main window reports it and ends
    }
    return dialog.Run();
}

void OpenTaskListFor(ClockWindow& window) {
    OpenTaskList(&window);
}

}  // namespace klw
