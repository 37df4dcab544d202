/*
 * Checks how a schedule entry becomes the German texts of the viewer dialog, and how the dialog
 * then shows them. Daily() supplies a complete entry that the tests start from and alter where
 * needed; BuildViewerForm turns it into a form of plain strings, so the wording can be checked
 * without a window. The last test hands such a form to the dialog, runs it modally and inspects
 * the labels from a callback registered beforehand. Form texts are compared byte for byte, with
 * umlauts as single Windows-1252 bytes such as \xFC for ü.
 */
#include "entry_viewer_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "dialog_driving.h"

namespace klw {
namespace {

// Base entry: a program due every day, with LastRun left at its default so that it counts as not
// yet run. The table of cases below relies on these values, because each row states only what
// differs from them.
ScheduleEntry Daily() {
    ScheduleEntry entry;
    entry.Description = "Zeitung";
    entry.Command = "C:\\NEWS\\ZEITUNG.EXE";
    entry.Weekdays = {true, true, true, true, true, true, true};
    entry.CatchUpLast = true;
    entry.IsProgram = true;
    entry.AsIcon = true;
    entry.IntervalCount = 1;
    entry.IntervalUnit = kDays;
    // The arguments are day, month, year, hour, minute and second: 6, 5, 1996 is Monday, 6 May.
    entry.FirstRun = DateTime(6, 5, 1996, 12, 30, 0);
    entry.NextRun = entry.FirstRun;
    return entry;
}

TEST(ViewerForm, NineTextsOfADailyEntryThatHasNeverRun) {
    const ViewerForm form = BuildViewerForm(Daily());
    EXPECT_EQ(form.CommandLabel, "Befehlszeile:");
    EXPECT_EQ(form.DescriptionText, "Zeitung");
    EXPECT_EQ(form.CommandText, "C:\\NEWS\\ZEITUNG.EXE");
    EXPECT_EQ(form.FirstRunText, "Montag, 6. Mai 1996  12:30 Uhr");
    // The unit name stays plural even at a count of 1.
    EXPECT_EQ(form.IntervalText, "1 Tage -- letzte Ausf\xFChrung nachholen");
    // Each day name brings two trailing spaces, the last one included, so the comparison needs
    // them at the end as well.
    EXPECT_EQ(form.WeekdaysText, "Mo  Di  Mi  Do  Fr  Sa  So  ");
    EXPECT_EQ(form.LastRunText, "-- bisher noch nicht ausgef\xFChrt --");
    EXPECT_EQ(form.NextRunText, "Montag, 6. Mai 1996  12:30 Uhr");
    EXPECT_EQ(form.KindText, "Programm, als Symbol");
}

// Each row alters the daily entry and names the one text that must follow. In the row for an entry
// of neither kind, the backslash in "--?\?--" keeps the compiler from reading a trigraph; the text
// itself holds two plain question marks.
TEST(ViewerForm, TextsFollowTheEntrysFlags) {
    const struct {
        const char* what;
        void (*change)(ScheduleEntry&);
        // A pointer to member lets one loop compare a different text in each row.
        std::string ViewerForm::*field;
        std::string expected;
    } cases[] = {
        {"one-time entry after its run: next run",
         [](ScheduleEntry& e) {
             e.IntervalUnit = kOnce;
             // The state after the single run: LastRun is set and NextRun is zero, so there is no
             // date left to show.
             e.LastRun = e.FirstRun;
             e.NextRun = DateTime();
         },
         &ViewerForm::NextRunText, "-- wird nicht wieder ausgef\xFChrt --"},
        {"one-time entry: interval", [](ScheduleEntry& e) { e.IntervalUnit = kOnce; },
         &ViewerForm::IntervalText, "einmalig -- letzte Ausf\xFChrung nachholen"},
        {"every 15 minutes, all caught up",
         [](ScheduleEntry& e) {
             e.IntervalCount = 15;
             e.IntervalUnit = kMinutes;
             // The catch-up choices are separate flags, so the one set by Daily() has to be
             // cleared or two would be on at once.
             e.CatchUpLast = false;
             e.CatchUpAll = true;
         },
         &ViewerForm::IntervalText, "15 Minuten -- alle Ausf\xFChungen nachholen"},
        {"yearly, nothing caught up",
         [](ScheduleEntry& e) {
             e.IntervalUnit = kYears;
             e.CatchUpLast = false;
             e.CatchUpNone = true;
         },
         &ViewerForm::IntervalText, "1 Jahre -- keine Ausf\xFChrung nachholen"},
        {"no catch-up flag", [](ScheduleEntry& e) { e.CatchUpLast = false; },
         &ViewerForm::IntervalText, "1 Tage -- "},
        {"no weekdays", [](ScheduleEntry& e) { e.Weekdays = {}; }, &ViewerForm::WeekdaysText, ""},
        {"weekend",
         [](ScheduleEntry& e) { e.Weekdays = {false, false, false, false, false, true, true}; },
         &ViewerForm::WeekdaysText, "Sa  So  "},
        {"message: caption", [](ScheduleEntry& e) { e.IsProgram = false, e.IsMessage = true; },
         &ViewerForm::CommandLabel, "Nachricht:"},
        {"message: kind", [](ScheduleEntry& e) { e.IsProgram = false, e.IsMessage = true; },
         &ViewerForm::KindText, "Nachricht"},
        {"program in a window", [](ScheduleEntry& e) { e.AsIcon = false; }, &ViewerForm::KindText,
         "Programm, nicht als Symbol"},
        {"neither kind: caption", [](ScheduleEntry& e) { e.IsProgram = false; },
         &ViewerForm::CommandLabel, "--?\?--"},
        {"no first run", [](ScheduleEntry& e) { e.FirstRun = DateTime(); },
         &ViewerForm::FirstRunText, "-- keine Startzeit vorhanden --"},
        {"last run", [](ScheduleEntry& e) { e.LastRun = DateTime(3, 3, 1996, 8, 5, 0); },
         &ViewerForm::LastRunText, "Sonntag, 3. M\xE4rz 1996  08:05 Uhr"},
    };
    for (const auto& c : cases) {
        // A fresh entry for each row keeps one row's change out of the next.
        ScheduleEntry entry = Daily();
        c.change(entry);
        EXPECT_EQ(BuildViewerForm(entry).*c.field, c.expected) << c.what;
    }
}

// A command line of 80 characters does not fit its line: the line shows its beginning with
// an ellipsis, the tooltip the whole command.
TEST(EntryViewer, ShowsTheTextsAndLongCommandsWholeInTheTooltip) {
    ScheduleEntry entry = Daily();
    entry.Command =
        "C:\\PROGRAMME\\BUCHHALTUNG\\JAHRESABSCHLUSS\\BILANZ.EXE /Mandant=12 /Jahr=1996 /Q";
    // The literal has 77 characters, so three X are appended.
    while (entry.Command.size() < 80) {
        entry.Command += "X";
    }
    const ViewerForm form = BuildViewerForm(entry);
    EntryViewerDialog viewer(nullptr, form);
    // Registered before Run, because Run returns only after the dialog has closed; the checks on
    // the visible labels have to happen inside the callback.
    test::OnNextModal([&](QWidget* modal) {
        EXPECT_EQ(modal, &viewer);
        EXPECT_EQ(viewer.windowTitle(),
                  QString::fromUtf8("Klockwarden - Bestehenden Eintrag ansehen"));
        EXPECT_EQ(viewer.Label(100)->text(), "Befehlszeile:");
        EXPECT_EQ(viewer.Label(101)->text(), "Zeitung");
        EXPECT_TRUE(viewer.Label(101)->toolTip().isEmpty()) << "it fits";
        EXPECT_EQ(viewer.Label(103)->text(), "Montag, 6. Mai 1996  12:30 Uhr");
        EXPECT_EQ(viewer.Label(105)->text(), "Mo  Di  Mi  Do  Fr  Sa  So  ");
        EXPECT_EQ(viewer.Label(108)->text(), "Programm, als Symbol");
        const QLabel* command = viewer.Label(102);
        EXPECT_EQ(command->toolTip(), QString::fromStdString(entry.Command));
        EXPECT_TRUE(command->text().endsWith(QChar(0x2026)));
        EXPECT_TRUE(command->text().startsWith("C:\\PROGRAMME\\"));
        // Measured with the label's own font, so the check does not depend on which font the
        // platform supplies.
        EXPECT_LE(command->fontMetrics().horizontalAdvance(command->text()), command->width());
        // Return has to end the dialog with kIdOk; without a key press here Run would keep
        // waiting.
        QTest::keyClick(&viewer, Qt::Key_Return);
    });
    EXPECT_EQ(viewer.Run(), kIdOk);
    EXPECT_EQ(form, BuildViewerForm(entry)) << "the viewer changes nothing";
}

}  // namespace
}  // namespace klw
