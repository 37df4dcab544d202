/*
 * Drives the execution list dialog, and the editor, viewer and settings dialogs, through simulated
 * clicks and keys, then compares three things: the lines shown, the entries in memory and the size
 * of the list file. Since a modal dialog blocks its caller, each test first registers a callback
 * with OnNextModal and then opens the dialog; nested dialogs are handled by further callbacks
 * registered from inside the first. A callback has to close its dialog, or the opening call does
 * not return. Memory and file are checked separately because they can differ: a cancelled change
 * reorders the entries without saving, and an added entry stays in memory after Esc.
 */
#include "execution_list_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>
#include <filesystem>

#include "code_page_1252.h"
#include "dialog_driving.h"
#include "due_run_dispatcher.h"
#include "entry_viewer_dialog.h"
#include "list_file.h"
#include "settings_dialog.h"

namespace klw {
namespace {

using test::AsDialog;
using test::Click;
using test::ListFixture;
using test::OnNextModal;
using test::TypeInto;

// The 25 seconds matter: an entry built from this moment must leave the editor with its seconds at
// 0.
const DateTime kMarch3rd1996(3, 3, 1996, 14, 7, 25);

// Control numbers used throughout: 101 is the list box, 102 adds, 103 changes and 104 deletes the
// selected entry.
QStringList ListLines(TemplateDialog* list) {
    return list->List(101)->Lines();
}

// Selects the line as a click does.
void ClickLine(TemplateDialog* list, const QString& text) {
    ListBox* box = list->List(101);
    const int index = box->FindExact(text);
    // ASSERT leaves only this helper, not the calling test. It stops here because an index of -1
    // has no item whose rectangle could be clicked.
    ASSERT_GE(index, 0) << text.toStdString();
    const QRect area = box->visualItemRect(box->item(index));
    // Item rectangles are in viewport coordinates, so the click goes to the viewport rather than
    // to the list box.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, area.center());
}

// The text must be present in the list, since the index found is used directly.
void DoubleClickLine(TemplateDialog* list, const QString& text) {
    ListBox* box = list->List(101);
    const QRect area = box->visualItemRect(box->item(box->FindExact(text)));
    // The first click of a double click selects the line.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, area.center());
    QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, area.center());
}

// While the list is open: a click on button `id` opens the editor, which `work` drives.
void InEditorOf(TemplateDialog* list, int id, std::function<void(TemplateDialog*)> work) {
    // Captured by reference, which works because the editor opens and closes within the Click call
    // below, while this variable is still alive.
    bool opened = false;
    OnNextModal(
        [&opened, work = std::move(work)](QWidget* modal) {
            opened = true;
            work(AsDialog(modal));
        },
        list);
    Click(list->Button(id));
    // Without this check a button that opens nothing would skip all checks in `work` unnoticed.
    ASSERT_TRUE(opened) << "the editor did not open";
}

// Returns 0 for a file that is missing or cannot be read, so the tests can use 0 to mean that
// nothing was saved. The error_code overload keeps a missing file from throwing.
std::uintmax_t FileSize(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

TEST(ExecutionList, ShowsTheDescriptionsSortedWithOnlyAddAndWeiterUsable) {
    ListFixture f;
    // Appended out of order and with two names differing only in case. The dialog must sort
    // without regard to case and put "Backup" before "backup", although "backup" was added first.
    for (const char* name : {"Zeitung", "backup", "Apfel", "Backup"}) {
        f.entries.Append(test::SampleEntry(name, kMarch3rd1996));
    }
    OnNextModal([&](QWidget* modal) {
        TemplateDialog* list = AsDialog(modal);
        EXPECT_EQ(list->windowTitle(), QString::fromUtf8("Klockwarden - Ausführungsliste"));
        EXPECT_EQ(ListLines(list), QStringList({"Apfel", "Backup", "backup", "Zeitung"}));
        // Nothing is selected at the start, which is why the change and delete buttons are
        // disabled until a line is clicked.
        EXPECT_EQ(list->List(101)->SelIndex(), -1);
        // To assistive technology the list has the name its heading shows.
        test::ExpectAccessible(*list, {{101, QAccessible::List, "Ausführungsbeschreibungen"},
                                       {102, QAccessible::Button, "Hinzufügen"}});
        EXPECT_TRUE(list->Button(102)->isEnabled());
        EXPECT_FALSE(list->Button(103)->isEnabled());
        EXPECT_FALSE(list->Button(104)->isEnabled());
        ClickLine(list, "backup");
        EXPECT_TRUE(list->Button(103)->isEnabled());
        EXPECT_TRUE(list->Button(104)->isEnabled());
        Click(list->Button(kIdOk));
    });
    EXPECT_EQ(f.Open(), kIdOk);
    EXPECT_EQ(FileSize(f.ListPath()), 0u) << "no change, nothing saved";
    EXPECT_EQ(f.Descriptions(), (std::vector<std::string>{"Zeitung", "backup", "Apfel", "Backup"}))
        << "the list keeps its own order";
}

TEST(ExecutionList, OwnerTakesNoDroppedFilesWhileTheListIsOpen) {
    ListFixture f;
    QWidget owner;
    owner.setAcceptDrops(true);
    // Starts as true so that the later EXPECT_FALSE also fails if the callback does not run.
    bool acceptedMeanwhile = true;
    OnNextModal([&](QWidget* modal) {
        acceptedMeanwhile = owner.acceptDrops();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    EXPECT_EQ(OpenExecutionList(&owner, f.Setup(), {}), kIdCancel);
    EXPECT_FALSE(acceptedMeanwhile);
    // The owner's setting must come back after the dialog has closed, here by way of Esc.
    EXPECT_TRUE(owner.acceptDrops());
}

TEST(ExecutionList, AddedEntryIsSavedWhenLeftWithWeiterOnly) {
    // Both ways out run the same steps. They differ in the dialog result and in whether the file
    // is written, not in what stays in memory.
    for (const bool weiter : {true, false}) {
        SCOPED_TRACE(weiter ? "Weiter" : "Esc");
        ListFixture f;
        OnNextModal([&](QWidget* modal) {
            TemplateDialog* list = AsDialog(modal);
            InEditorOf(list, 102, [](TemplateDialog* editor) {
                QTest::keyClicks(editor->Edit(110), "Wecker");
                QTest::keyClicks(editor->Edit(111), "xclock");
                Click(editor->Button(kIdOk));
            });
            EXPECT_EQ(ListLines(list), QStringList({"Wecker"}));
            EXPECT_EQ(list->List(101)->SelString(), "Wecker") << "the new line is selected";
            EXPECT_TRUE(list->Button(103)->isEnabled());
            if (weiter) {
                Click(list->Button(kIdOk));
            } else {
                QTest::keyClick(list, Qt::Key_Escape);
            }
        });
        EXPECT_EQ(f.Open(), weiter ? kIdOk : kIdCancel);
        ASSERT_EQ(f.entries.Count(), 1) << "the entry stays in memory either way";
        const ScheduleEntry& entry = f.entries.At(0);
        EXPECT_EQ(entry.Description, "Wecker");
        EXPECT_EQ(entry.Command, "xclock");
        // The start time has whole minutes, and with no run behind it the entry is next due at
        // that same moment.
        EXPECT_EQ(entry.FirstRun, DateTime(3, 3, 1996, 14, 7, 0));
        EXPECT_EQ(entry.NextRun, entry.FirstRun);
        EXPECT_EQ(entry.IntervalUnit, kDays);
        EXPECT_EQ(entry.IntervalCount, 1);
        EXPECT_TRUE(entry.CatchUpLast);
        // The file is a header followed by records of fixed size, so its length tells how many
        // entries were saved.
        EXPECT_EQ(FileSize(f.ListPath()),
                  weiter ? list_file::kHeaderSize + list_file::kEntrySize : 0u);
        // A cursor shape is recorded in the pass that saves and none in the pass that does not.
        EXPECT_EQ(f.cursors.shapes.empty(), !weiter);
    }
}

TEST(ExecutionList, DroppedFileRunsTheEditorAloneAndIsSavedAtOnce) {
    const struct {
        // One path with backslashes and one with slashes: both must yield the description
        // "SOL.EXE", while the command keeps the path as given.
        const char* path;
    } cases[] = {{"C:\\SPIELE\\SOL.EXE"}, {"/home/anna/Spiele/SOL.EXE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ListFixture f;
        f.entries.Append(test::SampleEntry("Rechner", kMarch3rd1996));
        int editors = 0;
        // A single callback is enough, because the first modal window to appear is the editor, not
        // the list.
        OnNextModal([&](QWidget* modal) {
            TemplateDialog* editor = AsDialog(modal);
            ++editors;
            EXPECT_EQ(editor->Template()->name, "HINZUDLG");
            EXPECT_EQ(editor->Edit(111)->text(), QString::fromUtf8(c.path));
            // Enabled without any typing, so the dropped path has to fill in the description as
            // well as the command.
            EXPECT_TRUE(editor->Button(kIdOk)->isEnabled());
            Click(editor->Button(kIdOk));
        });
        EXPECT_EQ(f.Open(c.path), kIdOk) << "the list closes itself as if left with Weiter";
        EXPECT_EQ(editors, 1);
        ASSERT_EQ(f.entries.Count(), 2);
        EXPECT_EQ(f.entries.At(1).Description, "SOL.EXE");
        EXPECT_EQ(f.entries.At(1).Command, c.path);
        EXPECT_EQ(FileSize(f.ListPath()), list_file::kHeaderSize + 2 * list_file::kEntrySize);
    }
}

TEST(ExecutionList, DroppedFileWhoseEditorIsCancelledChangesAndSavesNothing) {
    ListFixture f;
    int editors = 0;
    OnNextModal([&](QWidget* modal) {
        ++editors;
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    // The result is kIdOk even though the editor was cancelled, so a caller cannot tell from it
    // whether an entry was added.
    EXPECT_EQ(f.Open("/usr/bin/xterm"), kIdOk);
    EXPECT_EQ(editors, 1);
    EXPECT_EQ(f.entries.Count(), 0);
    EXPECT_EQ(FileSize(f.ListPath()), 0u);
}

TEST(ExecutionList, AbbrechenInTheEditorMovesTheChangedEntryToTheEnd) {
    ListFixture f;
    for (const char* name : {"Erster", "Zweiter", "Dritter"}) {
        f.entries.Append(test::SampleEntry(name, kMarch3rd1996));
    }
    // A copy, because index 0 belongs to another entry once "Erster" has moved.
    const ScheduleEntry before = f.entries.At(0);
    OnNextModal([&](QWidget* modal) {
        TemplateDialog* list = AsDialog(modal);
        ClickLine(list, "Erster");
        // Opening the editor takes the entry out of the list, and leaving it appends the entry
        // again. That is how Erster, Zweiter, Dritter becomes Zweiter, Dritter, Erster even on
        // cancel.
        InEditorOf(list, 103, [&](TemplateDialog* editor) {
            EXPECT_EQ(editor->Edit(110)->text(), "Erster");
            EXPECT_EQ(f.entries.FindByDescription("Erster"), nullptr)
                << "out of the list while it is open";
            // Typed so that there is an edit to discard; the comparison with `before` would fail
            // if it reached the entry.
            QTest::keyClicks(editor->Edit(111), " -x");
            Click(editor->Button(kIdCancel));
        });
        Click(list->Button(kIdOk));
    });
    EXPECT_EQ(f.Open(), kIdOk);
    EXPECT_EQ(f.Descriptions(), (std::vector<std::string>{"Zweiter", "Dritter", "Erster"}));
    EXPECT_EQ(f.entries.At(2), before) << "unchanged";
    // The new order exists in memory alone, since leaving with Weiter saves only when something
    // counts as changed.
    EXPECT_EQ(FileSize(f.ListPath()), 0u) << "a cancelled change is no change";
}

TEST(ExecutionList, ConfirmedChangeBuildsAFreshEntryAtTheEnd) {
    ListFixture f;
    f.entries.Append(test::SampleEntry("Erster", kMarch3rd1996));
    f.entries.Append(test::SampleEntry("Zweiter", kMarch3rd1996));
    // Gives the entry a past run and a later next run, so the checks below can show that
    // confirming the editor resets both.
    f.entries.At(0).LastRun = DateTime(2, 3, 1996, 14, 7, 0);
    f.entries.At(0).NextRun = DateTime(4, 3, 1996, 14, 7, 0);
    OnNextModal([&](QWidget* modal) {
        TemplateDialog* list = AsDialog(modal);
        ClickLine(list, "Erster");
        InEditorOf(list, 103, [](TemplateDialog* editor) {
            TypeInto(editor->Edit(110), "Neuer Name");
            // Two steps up on the hour turn 14:07 into 16:07.
            test::ClickArrow(editor->Spin(113), true, 2);
            Click(editor->Button(kIdOk));
        });
        // The dialog shows the sorted order, while the entries in memory have the changed one at
        // the end.
        EXPECT_EQ(ListLines(list), QStringList({"Neuer Name", "Zweiter"}));
        EXPECT_EQ(list->List(101)->SelString(), "Neuer Name");
        Click(list->Button(kIdOk));
    });
    EXPECT_EQ(f.Open(), kIdOk);
    ASSERT_EQ(f.Descriptions(), (std::vector<std::string>{"Zweiter", "Neuer Name"}));
    const ScheduleEntry& changed = f.entries.At(1);
    EXPECT_EQ(changed.FirstRun, DateTime(3, 3, 1996, 16, 7, 0));
    EXPECT_TRUE(changed.LastRun.IsZero()) << "starts afresh";
    EXPECT_EQ(changed.NextRun, changed.FirstRun);
    EXPECT_EQ(FileSize(f.ListPath()), list_file::kHeaderSize + 2 * list_file::kEntrySize);
}

TEST(ExecutionList, DeleteAsksWithTheDescriptionInQuotes) {
    for (const int answer : {mb::kIdNo, mb::kIdYes}) {
        SCOPED_TRACE(answer == mb::kIdYes ? "Ja" : "Nein");
        ListFixture f;
        f.entries.Append(test::SampleEntry("T\xE4gliche Sicherung", kMarch3rd1996));
        f.entries.Append(test::SampleEntry("Post", kMarch3rd1996));
        // The answer has to be queued before the click, because the question is asked and answered
        // within it.
        f.dialogBoxes.answers.push_back(answer);
        OnNextModal([&](QWidget* modal) {
            TemplateDialog* list = AsDialog(modal);
            ClickLine(list, "Post");
            Click(list->Button(104));
            const bool deleted = answer == mb::kIdYes;
            EXPECT_EQ(ListLines(list).contains("Post"), !deleted);
            EXPECT_EQ(list->Button(103)->isEnabled(), !deleted);
            EXPECT_EQ(list->Button(104)->isEnabled(), !deleted);
            // After a deletion no other line takes over the selection, which is also why both
            // buttons are disabled again.
            EXPECT_EQ(list->List(101)->SelIndex() >= 0, !deleted);
            Click(list->Button(kIdOk));
        });
        f.Open();
        ASSERT_EQ(f.dialogBoxes.shown.size(), 1u);
        EXPECT_EQ(f.dialogBoxes.shown[0].text,
                  "Sind Sie sicher, da\xDF der Eintrag \"Post\" gel\xF6scht werden soll ?\"");
        EXPECT_EQ(f.dialogBoxes.shown[0].caption, "L\xF6schen eines Eintrages");
        EXPECT_EQ(f.dialogBoxes.shown[0].style, mb::kYesNo | mb::kIconQuestion);
        if (answer == mb::kIdYes) {
            EXPECT_EQ(f.Descriptions(), std::vector<std::string>{"T\xE4gliche Sicherung"});
            EXPECT_EQ(FileSize(f.ListPath()), list_file::kHeaderSize + list_file::kEntrySize);
        } else {
            EXPECT_EQ(f.entries.Count(), 2);
            EXPECT_EQ(FileSize(f.ListPath()), 0u);
        }
    }
    // Checks the wording on its own with a description containing an umlaut, whose byte must pass
    // through unchanged.
    EXPECT_EQ(DeleteQuestion("T\xE4gliche Sicherung"),
              "Sind Sie sicher, da\xDF der Eintrag \"T\xE4gliche Sicherung\" gel\xF6scht werden "
              "soll ?\"");
}

TEST(ExecutionList, DoubleClickOpensTheViewerForThatEntry) {
    ListFixture f;
    f.entries.Append(test::SampleEntry("Rechner", kMarch3rd1996));
    f.entries.Append(test::SampleEntry("Post", kMarch3rd1996));
    int viewers = 0;
    OnNextModal([&](QWidget* modal) {
        TemplateDialog* list = AsDialog(modal);
        // Registered before the double click, since the viewer opens and closes within it. The
        // list is passed along because it is already open as a modal window.
        OnNextModal(
            [&](QWidget* viewerWindow) {
                ++viewers;
                TemplateDialog* viewer = AsDialog(viewerWindow);
                EXPECT_EQ(viewer->Template()->name, "ZEIGEEINTRAG");
                EXPECT_EQ(viewer->Label(101)->text(), "Post");
                EXPECT_TRUE(list->Button(103)->isEnabled()) << "enabled before the viewer";
                QTest::keyClick(viewer, Qt::Key_Escape);
            },
            list);
        DoubleClickLine(list, "Post");
        Click(list->Button(kIdOk));
    });
    f.Open();
    EXPECT_EQ(viewers, 1);
    EXPECT_EQ(f.entries.Count(), 2);
    EXPECT_EQ(FileSize(f.ListPath()), 0u);
}

// The main window's one-second timer keeps running the dispatcher while the list, the editor,
// the viewer and the settings dialog are open; an entry opened for a change is out of the list and
// does not run meanwhile.
TEST(ExecutionList, TimerTicksRunEntriesWhileTheDialogsAreOpen) {
    // The clock and the recorders are declared before the state that uses them, so they outlive
    // it.
    testing::FixedClock clock;
    clock.now = DateTime(3, 3, 1996, 14, 7, 0);
    testing::RecordingBoxes boxes;
    testing::RecordingCursors cursors;
    testing::RecordingStarter programs;
    testing::TempDir dir;
    SchedulerState state(Platform{clock, boxes, cursors, programs});
    state.ListFilePath = dir.File("KLOCKWRD.DAT");
    state.LogFilePath = dir.File("KLOCKWRD.LOG");
    for (const char* name : {"Uhr", "Minute"}) {
        ScheduleEntry entry = test::SampleEntry(name, clock.now);
        // The command equals the name, so runsOf can tell from the recorded calls which entry was
        // started.
        entry.Command = name;
        entry.IntervalUnit = kMinutes;
        entry.IntervalCount = 1;
        state.Entries.Append(entry);
    }
    // Each tick is the next minute, so every tick finds both entries due.
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        DateTime moment(3, 3, 1996, 14, 7, 0);
        // The increment comes after use, so the first tick is 14:07, the second 14:08 and so on.
        // The moment goes straight to the dispatcher; the fixed clock stays at 14:07.
        moment.AddMinutes(ticks++);
        RunDueEntries(state, LocalMoment{moment, 0, 0});
    });
    auto runsOf = [&](const std::string& command) {
        return std::count_if(programs.calls.begin(), programs.calls.end(),
                             [&](const auto& call) { return call.commandLine == command; });
    };
    // Declared out here because it is set inside the editor's callback and checked after all
    // dialogs have closed.
    std::ptrdiff_t uhrBeforeChange = 0;
    int viewers = 0;
    int settingsRuns = 0;
    testing::RecordingBoxes dialogBoxes;
    ExecutionListSetup setup{state, nullptr, &dialogBoxes};
    OnNextModal([&](QWidget* modal) {
        TemplateDialog* list = AsDialog(modal);
        // qWaitFor processes events while it waits, which lets the timer fire. EXPECT is used so
        // that a timeout still leads on to the steps that close the dialogs.
        EXPECT_TRUE(QTest::qWaitFor([&] { return runsOf("Uhr") >= 3; }));
        ClickLine(list, "Uhr");
        InEditorOf(list, 103, [&](TemplateDialog* editor) {
            // Taken once the editor is open, when "Uhr" is already out of the list; from here on
            // its count must stand still.
            uhrBeforeChange = runsOf("Uhr");
            const std::ptrdiff_t minuteAtOpen = runsOf("Minute");
            // Three more runs of "Minute" prove that the dispatcher was working meanwhile. Without
            // them an unchanged count for "Uhr" would show nothing.
            EXPECT_TRUE(QTest::qWaitFor([&] { return runsOf("Minute") >= minuteAtOpen + 3; }));
            EXPECT_EQ(runsOf("Uhr"), uhrBeforeChange) << "the entry in the editor does not run";
            // The saves of those runs keep it, as it was, where the editor will put it back.
            const EntryList onDisk = DecodeEntryList(ReadBoundedFileBytes(state.ListFilePath, false)
                                                         .value_or(std::vector<std::uint8_t>{}));
            EXPECT_EQ(onDisk.Count(), 2);  // no ASSERT: the editor must still be closed below
            // Guards the accesses below: both indexes must exist and EntryBeingEdited must hold an
            // entry before it is dereferenced.
            if (onDisk.Count() == 2 && state.EntryBeingEdited) {
                EXPECT_EQ(onDisk.At(0).Description, "Minute");
                EXPECT_EQ(onDisk.At(1).Description, "Uhr");
                // The saved copy carries the same next run as the entry held aside, so ticks
                // during the edit have not moved it.
                EXPECT_EQ(onDisk.At(1).NextRun, state.EntryBeingEdited->NextRun);
            }
            Click(editor->Button(kIdCancel));
        });
        OnNextModal(
            [&](QWidget* viewer) {
                ++viewers;
                const std::size_t runsAtOpen = programs.calls.size();
                // With both entries back in the list a tick starts two programs, so four more
                // calls take about two ticks.
                EXPECT_TRUE(
                    QTest::qWaitFor([&] { return programs.calls.size() >= runsAtOpen + 4; }));
                QTest::keyClick(viewer, Qt::Key_Escape);
            },
            list);
        DoubleClickLine(list, "Minute");
        Click(list->Button(kIdOk));
    });
    // Started after the callback is registered; the ticks themselves arrive once the dialog below
    // processes events.
    timer.start();
    OpenExecutionList(nullptr, setup, {});

    SettingsForm form;
    bool changed = false;
    // The timer is still running here, so the settings dialog is tested against the same ticks as
    // the list.
    OnNextModal([&](QWidget* settings) {
        ++settingsRuns;
        const std::size_t runsAtOpen = programs.calls.size();
        EXPECT_TRUE(QTest::qWaitFor([&] { return programs.calls.size() >= runsAtOpen + 4; }));
        QTest::keyClick(settings, Qt::Key_Escape);
    });
    RunSettingsDialog(nullptr, form, changed);
    // Stopped before the final checks, so no further run can alter the entries or the file.
    timer.stop();
    EXPECT_EQ(viewers, 1);
    EXPECT_EQ(settingsRuns, 1);
    EXPECT_GE(uhrBeforeChange, 3);
    EXPECT_EQ(state.Entries.Count(), 2);
    // Cancelling the editor appended "Uhr" behind "Minute", although it had been the first entry.
    EXPECT_EQ(state.Entries.At(1).Description, "Uhr") << "back, at the end";
    EXPECT_GT(FileSize(state.ListFilePath), 0u) << "the dispatcher saved after its runs";
}

}  // namespace
}  // namespace klw
