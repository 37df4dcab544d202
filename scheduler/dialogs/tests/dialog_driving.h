#pragma once

// Working the scheduler's dialogs as a user does: clicks, typed keys, spinner arrows, the
// keyboard in the drop-down lists. The dialogs run modally; a test arranges with OnNextModal
// what happens inside the next one before the call that opens it.

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "entry_editor_dialog.h"
#include "execution_list_dialog.h"
#include "temp_dir.h"
#include "template_dialog.h"
#include "test_doubles.h"
#include "test_support.h"

namespace klw::test {

inline TemplateDialog* AsDialog(QWidget* modal) {
    auto* dialog = qobject_cast<TemplateDialog*>(modal);
    EXPECT_NE(dialog, nullptr) << "the modal window is not a template dialog";
    return dialog;
}

inline void Click(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

inline void ClickArrow(SpinControl* spin, bool up, int times = 1) {
    for (int i = 0; i < times; ++i) {
        QTest::mouseClick(up ? spin->UpArrow() : spin->DownArrow(), Qt::LeftButton);
    }
}

// Selects the whole field as Ctrl+A does and types the text over it.
inline void TypeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) {
        QTest::keyClick(edit, Qt::Key_Delete);
    } else {
        QTest::keyClicks(edit, text);
    }
}

// Moves the closed drop-down list to the line with the arrow keys, as a user picks a month.
inline void ChooseLine(QComboBox* combo, int index) {
    combo->setFocus();
    for (int guard = 0; guard < 32 && combo->currentIndex() != index; ++guard) {
        QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    }
}

inline QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// What assistive technology is told of one control of a dialog: its role, name and description.
struct AccessibleControl {
    int id;
    QAccessible::Role role;
    const char* name;
    const char* description = "";
};

inline QAccessibleInterface* AccessibleOf(QWidget* widget) {
    EXPECT_NE(widget, nullptr);
    return widget != nullptr ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

// The name a screen reader says: a combo box's own name is its line (Qt on Linux), so it is
// named by the label it is labelled by.
inline QString SpokenName(QAccessibleInterface& control) {
    if (control.role() != QAccessible::ComboBox) {
        return control.text(QAccessible::Name);
    }
    const auto labels = control.relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
}

inline void ExpectAccessible(const TemplateDialog& dialog,
                             std::initializer_list<AccessibleControl> controls) {
    for (const AccessibleControl& c : controls) {
        SCOPED_TRACE(c.id);
        QAccessibleInterface* control = AccessibleOf(dialog.Control(c.id));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->role(), c.role);
        EXPECT_EQ(SpokenName(*control).toStdString(), c.name);
        EXPECT_EQ(control->text(QAccessible::Description).toStdString(), c.description);
    }
}

// Runs the dialog; `work` drives it once it is open and may close it. A dialog the work left
// open is cancelled, so a failed expectation cannot hang the test. Returns the dialog's result.
template <class Dialog>
int RunDriven(Dialog& dialog, const std::function<void(Dialog&)>& work) {
    OnNextModal([&](QWidget* modal) {
        EXPECT_EQ(modal, &dialog);
        work(dialog);
        if (dialog.isVisible()) {
            dialog.reject();
        }
    });
    return dialog.Run();
}

// "Durchsuchen" answers with a preset path, or nothing for a cancelled dialog.
class PresetFiles : public FileChooser {
  public:
    std::optional<QString> answer;
    int asked = 0;
    std::optional<QString> ChooseFile(QWidget*) override {
        ++asked;
        return answer;
    }
};

// The execution list over an entry list, a list file in a fresh directory and doubles of the
// services; the clock stands at 14:07 on Sunday, 3 March 1996.
struct ListFixture {
    testing::TempDir dir;
    testing::RecordingBoxes saveBoxes;
    testing::RecordingBoxes dialogBoxes;
    testing::RecordingCursors cursors;
    testing::FixedClock clock;
    testing::RecordingStarter programs;
    PresetFiles files;
    SchedulerState state{Platform{clock, saveBoxes, cursors, programs}};
    EntryList& entries = state.Entries;

    ListFixture() {
        clock.now = DateTime(3, 3, 1996, 14, 7, 25);
        clock.weekday = 0;
        state.ListFilePath = ListPath();
    }
    std::string ListPath() const { return dir.File("KLOCKWRD.DAT"); }
    ExecutionListSetup Setup() { return {state, &files, &dialogBoxes}; }
    int Open(const std::string& proposed = {}) {
        return OpenExecutionList(nullptr, Setup(), proposed);
    }
    std::vector<std::string> Descriptions() const {
        std::vector<std::string> names;
        for (const ScheduleEntry& entry : entries) {
            names.push_back(entry.Description);
        }
        return names;
    }
};

// A program entry as the editor would build it, for lists a test starts from.
inline ScheduleEntry SampleEntry(const std::string& description, const DateTime& now) {
    EntryForm form = NewEntryForm(now, "C:\\WINDOWS\\CALC.EXE");
    form.Description = description;
    return EntryFromForm(form, now);
}

}  // namespace klw::test
