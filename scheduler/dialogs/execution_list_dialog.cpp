/*
 * Shows the scheduler's entries by their descriptions and lets the user add, change, delete and
 * view them. The description links the two sides: a selected line's text is converted back to code
 * page 1252 and looked up in the entry list, so list box and entry list must change together.
 * Additions and changes go through RunEditor, which touches the list box only once the entry list
 * has taken the result. Confirmed changes set a flag owned by OpenExecutionList, which afterwards
 * saves the list or marks it as unsaved.
 */
#include "execution_list_dialog.h"

#include "code_page_1252.h"
#include "entry_viewer_dialog.h"
#include "list_save.h"
#include "qt_text.h"

namespace klw {

namespace {

enum : int { kList = 101, kAdd = 102, kChange = 103, kDelete = 104 };

constexpr const char* kDeleteCaption = "Löschen eines Eintrages";

// Holds the entry open in the editor as the state's EntryBeingEdited for the editor's time.
class EditedEntry {
  public:
    // Takes hold only when there is an entry (a new one has none) and nothing is held yet. A
    // nested guard thus leaves the outer one's entry alone, both here and in its destructor.
    EditedEntry(SchedulerState& state, const std::optional<ScheduleEntry>& entry)
        : state_(state), held_(entry.has_value() && !state.EntryBeingEdited) {
        if (held_) {
            state_.EntryBeingEdited = entry;
        }
    }
    EditedEntry(const EditedEntry&) = delete;
    EditedEntry& operator=(const EditedEntry&) = delete;
    ~EditedEntry() {
        if (held_) {
            state_.EntryBeingEdited.reset();
        }
    }

  private:
    SchedulerState& state_;
    bool held_;
};

}  // namespace

// The description is already code page 1252, so only the literals around it are converted;
// converting the joined text would garble its umlauts.
std::string DeleteQuestion(std::string_view description) {
    return Cp1252FromUtf8("Sind Sie sicher, daß der Eintrag \"") + std::string(description) +
           Cp1252FromUtf8("\" gelöscht werden soll ?\"");
}

ExecutionListDialog::ExecutionListDialog(QWidget* owner, const ExecutionListSetup& setup,
                                         const std::string& proposedCommand, bool& listChanged)
    : TemplateDialog(owner, "PROGRAMMLISTE"), setup_(setup), listChanged_(listChanged) {
    listChanged_ = false;
    if (setup_.dialogBoxes != nullptr) {
        SetMessageBoxService(*setup_.dialogBoxes);
    }
    Handle(kAdd, [this](Notify) { AddEntry(); });
    Handle(kChange, [this](Notify) { ChangeEntry(); });
    Handle(kDelete, [this](Notify) { DeleteEntry(); });
    Handle(kList, [this](Notify code) {
        UpdateListButtons();
        if (code == Notify::DoubleClick) {
            ViewEntry();
        }
    });
    // RunEditor needs the list box, so the controls must have been created. The list closes itself
    // even after a cancelled editor; listChanged_ is then still false and nothing is saved.
    if (!proposedCommand.empty() && CreationError() == 0) {
        RunEditor(EditorMode::NewEntry, proposedCommand);
        closeAtOnce_ = true;
    }
}

void ExecutionListDialog::SetupWindow() {
    ListBox* list = List(kList);
    // The lines come from the entry list alone (an editor run before opening has left its line
    // there too).
    list->clear();
    for (const ScheduleEntry& entry : setup_.state.Entries) {
        list->AddString(QStringFromCp1252(entry.Description));
    }
    list->SetSelIndex(-1);
    // SetSelIndex sends no notification, so the buttons are set by hand; this also brings
    // buttonsEnabled_ into step with them.
    SetListButtons(false);
    CenterWindow(*this);
    if (closeAtOnce_) {
        // As if left with "Weiter", so the dropped file's entry is saved at once.
        EndDialog(kIdOk);
    }
}

void ExecutionListDialog::SetListButtons(bool enabled) {
    Button(kChange)->setEnabled(enabled);
    Button(kDelete)->setEnabled(enabled);
    buttonsEnabled_ = enabled;
}

// Compares with buttonsEnabled_ instead of asking the buttons, so their state may be changed
// through SetListButtons only.
void ExecutionListDialog::UpdateListButtons() {
    const bool selected = List(kList)->SelIndex() >= 0;
    if (selected != buttonsEnabled_) {
        SetListButtons(selected);
    }
}

bool ExecutionListDialog::RunEditor(EditorMode mode, const std::string& text) {
    EntryForm form;
    std::optional<ScheduleEntry> old;
    if (mode == EditorMode::NewEntry) {
        form = NewEntryForm(setup_.state.Services.clock.Now(false).moment, text);
    } else {
        // Out of the list while it is open, so the dispatcher does not run it; saves meanwhile
        // write it as it was (EntryBeingEdited).
        old = setup_.state.Entries.RemoveByDescription(text);
        if (!old) {
            return false;
        }
        form = FormFromEntry(*old);
    }
    // Lives until the function returns, so each way out below clears EntryBeingEdited without code
    // of its own. For a new entry `old` is empty and the guard does nothing.
    const EditedEntry edited(setup_.state, old);
    FileChooser& files = setup_.files != nullptr ? *setup_.files : qtFiles_;
    // Before the list has opened the editor stands on its own over the list's owner.
    QWidget* owner = isVisible() ? this : parentWidget();
    EntryEditorDialog editor(owner, form, mode, setup_.state.Entries, files);
    if (setup_.dialogBoxes != nullptr) {
        editor.SetMessageBoxService(*setup_.dialogBoxes);
    }
    if (editor.Run() != kIdOk) {
        // The entry's line never left the list box, so cancelling only has to give the entry
        // itself back.
        if (old) {
            setup_.state.Entries.Append(std::move(*old));
        }
        return false;
    }
    // The clock is read again because the form's moment dates from before the editor opened, which
    // may be minutes ago.
    ScheduleEntry entry = EntryFromForm(form, setup_.state.Services.clock.Now(true).moment);
    if (!setup_.state.Entries.Append(std::move(entry))) {
        // Only a new entry can find the list full; the changed one's place is free.
        Boxes().Show(Cp1252FromUtf8("Die Ausführungsliste ist voll."),
                     "Klockwarden - Fehlerinformation", mb::kOk | mb::kIconStop);
        return false;
    }
    listChanged_ = true;
    ListBox* list = List(kList);
    // `text` is the old description, form.Description perhaps a new one. The old line goes first,
    // so that the index AddString returns still fits when it is selected.
    if (old) {
        list->DeleteString(list->FindExact(QStringFromCp1252(text)));
    }
    list->SetSelIndex(list->AddString(QStringFromCp1252(form.Description)));
    return true;
}

void ExecutionListDialog::AddEntry() {
    RunEditor(EditorMode::NewEntry, {});
    // The new line was selected silently, so Change and Delete are enabled here; after a cancelled
    // editor the earlier selection decides.
    UpdateListButtons();
}

void ExecutionListDialog::ChangeEntry() {
    ListBox* list = List(kList);
    if (list->SelIndex() < 0) {
        return;
    }
    // No button update is needed: whether confirmed or cancelled, a line stays selected.
    RunEditor(EditorMode::ChangeExisting, Cp1252FromQString(list->SelString()));
}

void ExecutionListDialog::DeleteEntry() {
    ListBox* list = List(kList);
    const int index = list->SelIndex();
    if (index < 0) {
        return;
    }
    // Read before the line is deleted, since the entry is removed by this text afterwards.
    const std::string description = Cp1252FromQString(list->SelString());
    if (Boxes().Show(DeleteQuestion(description), Cp1252FromUtf8(kDeleteCaption),
                     mb::kYesNo | mb::kIconQuestion) != mb::kIdYes) {
        return;
    }
    listChanged_ = true;
    list->DeleteString(index);
    setup_.state.Entries.RemoveByDescription(description);
    // DeleteString clears the selection without a notification, so the handler for the list does
    // not do this.
    SetListButtons(false);
}

void ExecutionListDialog::ViewEntry() {
    ListBox* list = List(kList);
    if (list->SelIndex() < 0) {
        return;
    }
    const ScheduleEntry* entry =
        setup_.state.Entries.FindByDescription(Cp1252FromQString(list->SelString()));
    if (entry == nullptr) {
        return;
    }
    // The form holds its own copies of the texts, so the entry pointer is not used while the
    // viewer is open.
    const ViewerForm form = BuildViewerForm(*entry);
    EntryViewerDialog viewer(this, form);
    viewer.Run();
}

int OpenExecutionList(QWidget* owner, const ExecutionListSetup& setup,
                      const std::string& proposedCommand) {
    // Remembered so that closing the list restores the owner's earlier setting instead of always
    // switching drops on. The owner may be null.
    const bool acceptedDrops = owner != nullptr && owner->acceptDrops();
    if (owner != nullptr) {
        owner->setAcceptDrops(false);
    }
    bool listChanged = false;
    int result = kIdCancel;
    {
        // The inner block destroys the dialog before the save starts, and while the listChanged it
        // refers to still exists.
        ExecutionListDialog dialog(owner, setup, proposedCommand, listChanged);
        result = dialog.Run();
    }
    if (result == kIdOk && listChanged) {
        SaveEntryList(setup.state, setup.state.Services.boxes);
    } else if (listChanged) {
        setup.state.UnsavedChanges = true;  // in the list, and written with the next save
    }
    if (owner != nullptr) {
        owner->setAcceptDrops(acceptedDrops);
    }
    return result;
}

int OpenExecutionList(QWidget* owner, SchedulerState& state, const std::string& proposedCommand) {
    return OpenExecutionList(owner, ExecutionListSetup{state}, proposedCommand);
}

}  // namespace klw
