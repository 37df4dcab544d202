#pragma once

// The execution list: the scheduler's view of its entries, from which the editor and the viewer
// are reached. It edits the entry list in place.
//
// Entry point for the main window (its "Ausführungsliste" command, a double click on the icon,
// and once per dropped file with that file's full path as `proposedCommand`):
//
//   OpenExecutionList(&window, window.State(), proposedCommand);
//
// or, with the file dialog and the dialogs' own boxes given:
//
//   OpenExecutionList(owner, ExecutionListSetup{state, &files, &boxes}, proposedCommand);
//
// It switches file dropping on the owner off while the list is open, runs the dialog and saves
// the list (SaveEntryList, with its retry box owned by the main window) when the dialog was
// left with "Weiter" after a confirmed addition, change or deletion; changes left otherwise count
// as unsaved, for the end of the program. A dropped file's entry is saved at once: the dialog
// that closes itself after the editor counts as left with "Weiter". The return value is the
// dialog's result (1 "Weiter", 2 otherwise).

#include <QString>
#include <optional>
#include <string>

#include "entry_editor_dialog.h"
#include "entry_list.h"
#include "platform.h"
#include "scheduler_state.h"
#include "template_dialog.h"

namespace klw {

struct ExecutionListSetup {
    // The entry list, its file, and the services: the save's retry box and waiting cursor are
    // the main window's, the clock gives the editor's present moment.
    SchedulerState& state;
    // The file dialog of "Durchsuchen"; none: Qt's.
    FileChooser* files = nullptr;
    // The boxes the dialogs show themselves (delete question, input errors); none: Qt's, owned
    // by the dialog that asks.
    MessageBoxService* dialogBoxes = nullptr;
};

int OpenExecutionList(QWidget* owner, const ExecutionListSetup& setup,
                      const std::string& proposedCommand);
int OpenExecutionList(QWidget* owner, SchedulerState& state, const std::string& proposedCommand);

// "Sind Sie sicher, daß der Eintrag "<description>" gelöscht werden soll ?"" (code page 1252).
std::string DeleteQuestion(std::string_view description);

class ExecutionListDialog : public TemplateDialog {
    Q_OBJECT
  public:
    // With a non-empty proposed command the editor runs at once for a new entry with that
    // command, and the list closes itself as soon as it opens.
    ExecutionListDialog(QWidget* owner, const ExecutionListSetup& setup,
                        const std::string& proposedCommand, bool& listChanged);

    // Runs the editor for a new entry (text: the proposed command) or for the entry with that
    // description, and applies a confirmed result to the list. True when confirmed.
    bool RunEditor(EditorMode mode, const std::string& text);

  protected:
    void SetupWindow() override;

  private:
    void AddEntry();
    void ChangeEntry();
    void DeleteEntry();
    void UpdateListButtons();
    void ViewEntry();
    void SetListButtons(bool enabled);

    ExecutionListSetup setup_;
    bool& listChanged_;
    bool buttonsEnabled_ = false;
    bool closeAtOnce_ = false;
    QtFileChooser qtFiles_;
};

}  // namespace klw
