#pragma once

// The task list, which the window menu's "Wechseln zu..." opens: the desktop's windows by their
// titles; "Wechseln zu" (Enter, or a double click on a line) brings the chosen one to the front,
// "Abbrechen" (Esc) leaves them as they are.
//
// Entry point for the main window:
//
//   if (CanSwitchWindows()) {      // desktop_windows.h; the command is greyed otherwise
//       OpenTaskList(&window);
//   }
//
// The program's own windows are not in the list.

#include <QString>
#include <optional>
#include <vector>

#include "template_dialog.h"

namespace klw {

class TaskListDialog : public TemplateDialog {
    Q_OBJECT
  public:
    TaskListDialog(QWidget* owner, std::vector<QString> titles);

    // The line chosen when the dialog was confirmed, from 0; none after "Abbrechen".
    std::optional<int> Chosen() const { return chosen_; }

  protected:
    void SetupWindow() override;
    bool CanClose() override;

  private:
    void UpdateSwitchButton();

    std::vector<QString> titles_;
    std::optional<int> chosen_;
};

// The dialog over the titles; the chosen line, or none.
std::optional<int> RunTaskList(QWidget* owner, std::vector<QString> titles);

// The whole command: the desktop's windows in the list, and the chosen one activated.
void OpenTaskList(QWidget* owner);

}  // namespace klw
