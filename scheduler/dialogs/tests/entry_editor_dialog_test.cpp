/*
 * Drives the entry editor with clicks and key strokes and checks what it shows, what it refuses
 * and what it leaves in the EntryForm. Most tests build a form, pass it to RunEditorOn and inspect
 * the controls inside the callback, while the dialog is open; the result code, the form and the
 * recorded message boxes are checked after it has closed. Controls are addressed by their template
 * numbers, and a number field and its spinner have separate ones, such as 112 and 113 for the
 * hour. The later tests cover the way from a chosen file to a command line and a description,
 * first in plain functions and then in Qt's own file dialog.
 */
#include "entry_editor_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractProxyModel>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <functional>

#include "code_page_1252.h"
#include "dialog_driving.h"

namespace klw {
namespace {

using test::AsDialog;
using test::ChooseLine;
using test::Click;
using test::ClickArrow;
using test::ListFixture;
using test::TypeInto;
using test::Utf8;

// Runs the editor on the form; `work` drives it while it is open. Returns its result.
int RunEditorOn(EntryForm& form, EditorMode mode, const EntryList& entries,
                const std::function<void(EntryEditorDialog&)>& work,
                MessageBoxService* boxes = nullptr, FileChooser* files = nullptr) {
    // Has no answer set, so "Durchsuchen" acts as cancelled in tests that pass no chooser. It is
    // declared before the editor and therefore outlives it.
    test::PresetFiles noFiles;
    EntryEditorDialog editor(nullptr, form, mode, entries, files != nullptr ? *files : noFiles);
    // A test that expects a message must pass its recorder; without one the editor keeps the
    // service it was built with.
    if (boxes != nullptr) {
        editor.SetMessageBoxService(*boxes);
    }
    // A dialog that `work` leaves open is rejected, so kIdOk here means that `work` itself
    // confirmed it, and kIdCancel is the normal end of a test that only looks.
    return test::RunDriven(editor, work);
}

// The order is day, month, year, hour, minute, second. Day and month are both 3, so tests that
// must tell them apart use other dates.
const DateTime kMarch3rd1996(3, 3, 1996, 14, 7, 25);

TEST(EntryEditor, HinzufuegenShowsThePresentMomentAndTheDefaults) {
    EntryList entries;
    EntryForm form = NewEntryForm(kMarch3rd1996, "");
    RunEditorOn(form, EditorMode::NewEntry, entries, [](EntryEditorDialog& d) {
        EXPECT_EQ(d.windowTitle(), Utf8("Klockwarden - neuen Eintrag hinzufügen"));
        // Numbers are padded with zeros to the width of their field: two digits for minute 7
        // ("07"), three for the count 1 ("001").
        EXPECT_EQ(d.Edit(112)->text(), "14");
        EXPECT_EQ(d.Edit(114)->text(), "07");
        EXPECT_EQ(d.Edit(116)->text(), "03");
        EXPECT_EQ(d.Combo(118)->currentText(), Utf8("März"));
        EXPECT_EQ(d.Edit(119)->text(), "1996");
        EXPECT_EQ(d.Edit(128)->text(), "001");
        EXPECT_EQ(d.Combo(130)->currentText(), "Tage");
        // The weekday boxes run from 121, Monday, to 127; a new entry has all seven days ticked.
        for (int id = 121; id <= 127; ++id) {
            EXPECT_TRUE(d.Button(id)->isChecked()) << id;
        }
        EXPECT_TRUE(d.Button(140)->isChecked());
        EXPECT_FALSE(d.Button(139)->isChecked());
        EXPECT_TRUE(d.Button(143)->isChecked());
        EXPECT_TRUE(d.Button(137)->isChecked());
        EXPECT_FALSE(d.Button(136)->isChecked());
        EXPECT_FALSE(d.Button(138)->isChecked());
        EXPECT_EQ(d.Label(142)->text(), "Befehlszeile :");
        // The form was built with an empty command, and without a command there is nothing to
        // confirm.
        EXPECT_FALSE(d.Button(kIdOk)->isEnabled());
        EXPECT_FALSE(d.OkEnabled());
        EXPECT_TRUE(d.Edit(128)->isEnabled());
        EXPECT_TRUE(d.Button(131)->isEnabled());
    });
}

TEST(EntryEditor, YearOutsideTheSpinnerShowsItsNearestEnd) {
    // The year spinner runs from 1991 to 2099. 2105 lies above it and shows 2099, 1985 lies below
    // it and shows 1991, and a year inside comes through unchanged.
    const struct {
        int year;
        const char* shown;
    } cases[] = {{2105, "2099"}, {1985, "1991"}, {1993, "1993"}, {2026, "2026"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        EntryList entries;
        EntryForm form = NewEntryForm(DateTime(1, 6, c.year, 8, 0, 0), "x");
        RunEditorOn(form, EditorMode::NewEntry, entries,
                    [&](EntryEditorDialog& d) { EXPECT_EQ(d.Edit(119)->text(), c.shown); });
    }
}

TEST(EntryEditor, CommandFieldDecidesWhetherUebernehmenIsEnabled) {
    EntryList entries;
    EntryForm form = NewEntryForm(kMarch3rd1996, "notepad");
    RunEditorOn(form, EditorMode::NewEntry, entries, [](EntryEditorDialog& d) {
        EXPECT_TRUE(d.Button(kIdOk)->isEnabled()) << "loaded with a command";
        // The button must follow each edit, not only the state at loading: emptying the field
        // disables it, and a single character enables it again.
        TypeInto(d.Edit(111), "");
        EXPECT_FALSE(d.Button(kIdOk)->isEnabled());
        QTest::keyClicks(d.Edit(111), "a");
        EXPECT_TRUE(d.Button(kIdOk)->isEnabled());
    });
}

// Day 31 in March, then "Februar": the day follows the year; then spinning February 29th's
// year down a step leaves a common year and the day becomes 28.
TEST(EntryEditor, FebruaryNarrowsTheDayByTheYear) {
    // Traced for 1993: the 31 becomes 28 in February, and the step down to 1992 leaves 28, because
    // a day is only ever cut here and not raised to the leap day. For 1996 the 31 becomes 29, and
    // 1995 then cuts it to 28.
    const struct {
        int year;
        const char* dayAfterFebruary;
        const char* dayAfterYearDown;
        int storedDay;
        int storedYear;
    } cases[] = {
        {1993, "28", "28", 28, 1992},  // 1992 is a leap year, the 28 stays
        {1996, "29", "28", 28, 1995},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        EntryList entries;
        EntryForm form = NewEntryForm(DateTime(3, 3, c.year, 9, 0, 0), "calc");
        const int result = RunEditorOn(form, EditorMode::NewEntry, entries, [&](auto& d) {
            // The form starts in March, so 31 is a valid day when typed and the spinner takes it;
            // the cut can then come only from the change of month.
            TypeInto(d.Edit(116), "31");
            EXPECT_EQ(d.Spin(117)->Position(), 31);
            ChooseLine(d.Combo(118), 1);
            EXPECT_EQ(d.Combo(118)->currentText(), "Februar");
            EXPECT_EQ(d.Edit(116)->text(), c.dayAfterFebruary);
            ClickArrow(d.Spin(120), false);
            EXPECT_EQ(d.Edit(119)->text(), QString::number(c.storedYear));
            EXPECT_EQ(d.Edit(116)->text(), c.dayAfterYearDown);
            Click(d.Button(kIdOk));
        });
        EXPECT_EQ(result, kIdOk);
        // The first run comes from the form's fields, not from the moment passed as second
        // argument: it is at 9:00:00, not at 14:07:25.
        const ScheduleEntry entry = EntryFromForm(form, kMarch3rd1996);
        EXPECT_EQ(entry.FirstRun, DateTime(c.storedDay, 2, c.storedYear, 9, 0, 0));
    }
}

TEST(EntryEditor, TypedNumbersReachTheSpinnersWithinTheirBounds) {
    // The text is judged anew after each key, and the spinner moves only when the whole text is a
    // number within its bounds. "2000" passes through 2, 20 and 200, all too low, before it is
    // taken; "1990" never gets in range, so 1996 stays; "99" moves the hour to 9 with its first
    // key and is then too high. "$" alone is no number, while "$A" is 10.
    const struct {
        const char* what;
        int field;
        const char* typed;
        int spinner;
        int position;  // the spinner afterwards
    } cases[] = {
        {"2000 in the year", 119, "2000", 120, 2000},
        {"2099, the last year", 119, "2099", 120, 2099},
        {"1990 in the year stays out", 119, "1990", 120, 1996},
        {"hexadecimal hour", 112, "$A", 113, 10},
        {"a leading blank is skipped", 112, " 7", 113, 7},
        {"99 in the hour stays out (its first 9 was taken)", 112, "99", 113, 9},
        {"letters stay out", 114, "ab", 115, 7},
        {"minute 59", 114, "59", 115, 59},
        {"count 250", 128, "250", 129, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EntryList entries;
        EntryForm form = NewEntryForm(kMarch3rd1996, "calc");
        RunEditorOn(form, EditorMode::NewEntry, entries, [&](EntryEditorDialog& d) {
            TypeInto(d.Edit(c.field), QString::fromUtf8(c.typed));
            EXPECT_EQ(d.Spin(c.spinner)->Position(), c.position);
            // Taking over a number must not rewrite the field during typing; the padded form would
            // otherwise replace " 7" by "07" under the user's cursor.
            EXPECT_EQ(d.Edit(c.field)->text(), QString::fromUtf8(c.typed)) << "left as typed";
        });
    }

    // A blank after the number: typed first, then the 7 in front of it.
    EntryList entries;
    EntryForm form = NewEntryForm(kMarch3rd1996, "calc");
    RunEditorOn(form, EditorMode::NewEntry, entries, [](EntryEditorDialog& d) {
        // The order matters: had the 7 been typed first, the spinner would have moved to 7 before
        // the blank came. This way the only text with a digit is "7 ", which is refused, so the
        // hour stays at 14.
        TypeInto(d.Edit(112), " ");
        QTest::keyClick(d.Edit(112), Qt::Key_Home);
        QTest::keyClicks(d.Edit(112), "7");
        EXPECT_EQ(d.Edit(112)->text(), "7 ");
        EXPECT_EQ(d.Spin(113)->Position(), 14);
    });
}

// The number fields take the keys of their spinners, so the keyboard alone sets a number.
TEST(EntryEditor, NumberFieldsTakeTheSpinnersKeys) {
    // Up and Down move by 1, PageUp and PageDown by 10, and a step beyond a bound stops at it: day
    // 3 goes to 13, year 1996 would reach 1986 and stops at 1991, and count 1 stays 1. Unlike
    // typing, these keys write the padded number into the field.
    const struct {
        const char* what;
        int field;
        Qt::Key key;
        int spinner;
        int position;
        const char* shown;
    } cases[] = {
        {"Up in the hour", 112, Qt::Key_Up, 113, 15, "15"},
        {"Down in the minute", 114, Qt::Key_Down, 115, 6, "06"},
        {"PageUp in the day", 116, Qt::Key_PageUp, 117, 13, "13"},
        {"PageDown in the year", 119, Qt::Key_PageDown, 120, 1991, "1991"},
        {"PageDown in the count stops at its lowest", 128, Qt::Key_PageDown, 129, 1, "001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EntryList entries;
        EntryForm form = NewEntryForm(kMarch3rd1996, "calc");
        RunEditorOn(form, EditorMode::NewEntry, entries, [&](EntryEditorDialog& d) {
            d.Edit(c.field)->setFocus();
            QTest::keyClick(d.Edit(c.field), c.key);
            EXPECT_EQ(d.Spin(c.spinner)->Position(), c.position);
            EXPECT_EQ(d.Edit(c.field)->text(), c.shown);
        });
    }
}

// Assistive technology is told each control's kind and the name its label shows; a control
// in a group box has the group's title as its description, and names it where no label does.
TEST(EntryEditor, AssistiveTechnologyHearsEveryControlByItsLabel) {
    using R = QAccessible::Role;
    EntryList entries;
    EntryForm form = NewEntryForm(kMarch3rd1996, "calc");
    RunEditorOn(form, EditorMode::NewEntry, entries, [](EntryEditorDialog& d) {
        // A row without a fourth text expects an empty description. Fields 128 and 129 take the
        // group's title as their name and so have no description; list 130 has the title as its
        // description and an empty name, because SpokenName reads a combo box's name only from its
        // label.
        test::ExpectAccessible(d, {
                                      {110, R::EditableText, "Beschreibung :"},
                                      {111, R::EditableText, "Befehlszeile :"},
                                      {112, R::EditableText, "Stunde", "erste Ausfühung"},
                                      {113, R::SpinBox, "Stunde", "erste Ausfühung"},
                                      {118, R::ComboBox, "Monat", "erste Ausfühung"},
                                      {120, R::SpinBox, "Jahr", "erste Ausfühung"},
                                      {132, R::Grouping, "erste Ausfühung"},
                                      {121, R::CheckBox, "Mo", "Ausführungstage"},
                                      {140, R::RadioButton, "Programm", "Ausführungsart"},
                                      {143, R::CheckBox, "als Symbol", "Ausführungsart"},
                                      {128, R::EditableText, "Ausfühungsabstand"},
                                      {129, R::SpinBox, "Ausfühungsabstand"},
                                      {130, R::ComboBox, "", "Ausfühungsabstand"},
                                      {136, R::RadioButton, "alle", "Nachholen"},
                                      {137, R::RadioButton, "letzte", "Nachholen"},
                                      {131, R::Button, "Durchsuchen"},
                                      {kIdOk, R::Button, "Übernehmen"},
                                  });
        // Nothing is an unnamed filler or frame: the grey line is a separator.
        QAccessibleInterface* dialog = test::AccessibleOf(&d);
        int separators = 0;
        for (int i = 0; i < dialog->childCount(); ++i) {
            const QAccessible::Role role = dialog->child(i)->role();
            // The direct children are walked rather than looked up by number, so a helper widget
            // without a template number is noticed too.
            EXPECT_NE(role, R::Client) << dialog->child(i)->text(QAccessible::Name).toStdString();
            EXPECT_NE(role, R::Border);
            separators += role == R::Separator ? 1 : 0;
        }
        EXPECT_EQ(separators, 1);
        // A spinner's value is its position; its increase action is the upper arrow.
        QAccessibleInterface* hour = test::AccessibleOf(d.Spin(113));
        // Stops before the interface is used, since a control without a value would return null
        // here.
        ASSERT_NE(hour->valueInterface(), nullptr);
        EXPECT_EQ(hour->valueInterface()->currentValue().toInt(), 14);
        EXPECT_EQ(hour->valueInterface()->minimumValue().toInt(), 0);
        EXPECT_EQ(hour->valueInterface()->maximumValue().toInt(), 23);
        // The two arrows must not be announced as controls of their own; the spinner counts as one
        // control with increase and decrease actions.
        EXPECT_EQ(hour->childCount(), 0);
        // The action has to take the same way as a click on the arrow: the hour goes from 14 to 15
        // and the text field beside it follows.
        hour->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
        EXPECT_EQ(d.Edit(112)->text(), "15");
        // The command field's name follows its label.
        Click(d.Button(139));
        EXPECT_EQ(test::AccessibleOf(d.Edit(111))->text(QAccessible::Name), "Nachricht :");
    });
}

TEST(EntryEditor, ConfirmationStopsAtTheFirstBadNumberWithItsRangeMessage) {
    // Confirmation judges the text in the fields, not the spinner positions: "99" leaves the hour
    // spinner at a valid 9 and is refused all the same. Empty text and trailing letters as in "7x"
    // are no numbers, and the message states the bounds of the field at fault.
    const struct {
        const char* what;
        int field;
        const char* typed;
        const char* message;
    } cases[] = {
        {"99 in the hour", 112, "99", "Es sind nur Zahlen zwischen 0 und 23 erlaubt."},
        {"an emptied minute", 114, "", "Es sind nur Zahlen zwischen 0 und 59 erlaubt."},
        {"day 0", 116, "0", "Es sind nur Zahlen zwischen 1 und 31 erlaubt."},
        {"year 2100", 119, "2100", "Es sind nur Zahlen zwischen 1991 und 2099 erlaubt."},
        {"count 7x", 128, "7x", "Es sind nur Zahlen zwischen 1 und 999 erlaubt."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EntryList entries;
        testing::RecordingBoxes boxes;
        EntryForm form = NewEntryForm(kMarch3rd1996, "calc");
        const int result = RunEditorOn(
            form, EditorMode::NewEntry, entries,
            [&](EntryEditorDialog& d) {
                TypeInto(d.Edit(c.field), QString::fromUtf8(c.typed));
                // A later field is bad too: only the first one is reported.
                if (c.field != 128) {
                    TypeInto(d.Edit(128), "0");
                }
                Click(d.Button(kIdOk));
                EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
                // The refused text is selected as a whole, so the next key replaces it. After an
                // emptied field the selection is empty too.
                EXPECT_EQ(d.Edit(c.field)->selectedText(), QString::fromUtf8(c.typed));
                EXPECT_EQ(d.focusWidget(), d.Edit(c.field)) << "focused";
            },
            &boxes);
        // The refused dialog was still open when the callback ended, so it was cancelled.
        EXPECT_EQ(result, kIdCancel);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, c.message);
        EXPECT_EQ(boxes.shown[0].caption, "Eingabefehler");
        EXPECT_EQ(boxes.shown[0].style, mb::kOk | mb::kIconExclamation);
        // The form is written only on a successful confirmation; even in the row where the hour
        // was changed it keeps its 14.
        EXPECT_EQ(form.HourSpin.Position, 14) << "nothing stored";
    }
}

// Each month of 30 days cuts a 31 to its end, whether it was chosen in the month list or loaded
// with the form; a month of 31 days keeps it.
TEST(EntryEditor, DayBeyondTheMonthIsCutToItsEnd) {
    const struct {
        int month;
        int lastDay;
    } months[] = {{4, 30}, {6, 30}, {9, 30}, {11, 30}, {12, 31}};
    for (const auto& m : months) {
        for (const bool useMonthList : {true, false}) {
            SCOPED_TRACE(std::to_string(m.month) + (useMonthList ? " chosen" : " loaded"));
            EntryList entries;
            EntryForm form =
                NewEntryForm(DateTime(10, useMonthList ? 3 : m.month, 1996, 9, 0, 0), "x");
            const int result = RunEditorOn(form, EditorMode::NewEntry, entries, [&](auto& d) {
                if (useMonthList) {
                    ChooseLine(d.Combo(118), m.month - 1);
                }
                // Typed after the month is settled, so a change of month cannot do the cutting.
                // For April, 31 ends as 30 in the form; for December it stays 31.
                TypeInto(d.Edit(116), "31");
                Click(d.Button(kIdOk));
            });
            // The positions below are only meaningful after kIdOk, hence the assertion instead of
            // an expectation.
            ASSERT_EQ(result, kIdOk);
            EXPECT_EQ(form.DaySpin.Position, m.lastDay);
            // The form keeps the month counted from 0, so April is 3.
            EXPECT_EQ(form.MonthIndex, m.month - 1);
        }
    }
}

TEST(EntryEditor, EinmaligDisablesTheCountButItsCheckStillRuns) {
    EntryList entries;
    testing::RecordingBoxes boxes;
    EntryForm form = NewEntryForm(kMarch3rd1996, "calc");
    int result = RunEditorOn(
        form, EditorMode::NewEntry, entries,
        [&](EntryEditorDialog& d) {
            // Four steps up from the default 1 give 5, a value that differs from the default and
            // so shows later that the count survived.
            ClickArrow(d.Spin(129), true, 4);
            EXPECT_EQ(d.Edit(128)->text(), "005");
            ChooseLine(d.Combo(130), 0);
            EXPECT_FALSE(d.IntervalEnabled());
            EXPECT_FALSE(d.Edit(128)->isEnabled());
            EXPECT_FALSE(d.Spin(129)->isEnabled());
            // Switching to a repeating unit and back checks that the fields are enabled again and
            // that the 5 is not lost on the way.
            ChooseLine(d.Combo(130), 2);
            EXPECT_TRUE(d.Edit(128)->isEnabled());
            ChooseLine(d.Combo(130), 0);
            Click(d.Button(kIdOk));
        },
        &boxes);
    ASSERT_EQ(result, kIdOk);
    const ScheduleEntry entry = EntryFromForm(form, kMarch3rd1996);
    EXPECT_EQ(entry.IntervalUnit, kOnce);
    EXPECT_EQ(entry.IntervalCount, 5) << "the count goes into the entry";

    // The first run stored its values in the form, so the second needs a new one. The recorder is
    // shared: one box in total also proves that the first run showed none.
    form = NewEntryForm(kMarch3rd1996, "calc");
    result = RunEditorOn(
        form, EditorMode::NewEntry, entries,
        [&](EntryEditorDialog& d) {
            // The count is emptied while its field is still enabled, because a disabled field
            // takes no keys. The unit is switched afterwards.
            TypeInto(d.Edit(128), "");
            ChooseLine(d.Combo(130), 0);
            Click(d.Button(kIdOk));
            EXPECT_TRUE(d.isVisible());
        },
        &boxes);
    EXPECT_EQ(result, kIdCancel);
    ASSERT_EQ(boxes.shown.size(), 1u);
    // Disabling the count does not exempt it: its text is still checked, and the entry is refused
    // although it would run only once.
    EXPECT_EQ(boxes.shown[0].text, "Es sind nur Zahlen zwischen 1 und 999 erlaubt.");
}

TEST(EntryEditor, NachrichtSwitchesTheLabelAndKeepsAlsSymbol) {
    EntryList entries;
    EntryForm form = NewEntryForm(kMarch3rd1996, "Feierabend");
    const int result = RunEditorOn(form, EditorMode::NewEntry, entries, [](auto& d) {
        Click(d.Button(139));
        EXPECT_TRUE(d.MessageMode());
        EXPECT_EQ(d.Label(142)->text(), "Nachricht :");
        EXPECT_FALSE(d.Button(143)->isEnabled());
        EXPECT_FALSE(d.Button(131)->isEnabled());
        // Disabling the box must not clear its tick, so the choice is still there when the user
        // returns to a program.
        EXPECT_TRUE(d.Button(143)->isChecked());
        Click(d.Button(140));
        EXPECT_EQ(d.Label(142)->text(), "Befehlszeile :");
        EXPECT_TRUE(d.Button(143)->isEnabled());
        // Only possible in program mode, where the box is enabled. The cleared tick must then
        // survive the switch to a message and reach the form as AsIcon 0.
        Click(d.Button(143));  // "als Symbol" off, then back to a message
        Click(d.Button(139));
        Click(d.Button(kIdOk));
    });
    ASSERT_EQ(result, kIdOk);
    // The two kinds exclude each other and are stored as separate 0 and 1 flags, so both are
    // checked.
    EXPECT_EQ(form.IsMessage, 1);
    EXPECT_EQ(form.IsProgram, 0);
    EXPECT_EQ(form.AsIcon, 0);
    EXPECT_EQ(form.Label, "Nachricht :");
    EXPECT_EQ(form.Description, "Feierabend") << "a message is its own description";
}

TEST(EntryEditor, MessageOfSixtyCharactersGivesItsFirstFortyAsDescription) {
    const std::string message = "Bitte die Sicherung der Buchhaltung jetzt einlegen und starten";
    // Guards the hand-written text: it must be longer than 60 characters for the cuts below to
    // give full lengths.
    ASSERT_EQ(message.size(), 62u);
    const std::string sixty = message.substr(0, 60);
    const std::string forty = sixty.substr(0, 40);

    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "description taken" : "description free");
        EntryList entries;
        if (taken) {
            // Occupies exactly the description the editor will derive, so the clash arises from a
            // text the user never typed.
            entries.Append(test::SampleEntry(forty, kMarch3rd1996));
        }
        testing::RecordingBoxes boxes;
        EntryForm form = NewEntryForm(kMarch3rd1996, "");
        const int result = RunEditorOn(
            form, EditorMode::NewEntry, entries,
            [&](EntryEditorDialog& d) {
                // Switched to a message before typing, because a message gives its own first 40
                // characters as description, while a program's is derived from its file name.
                Click(d.Button(139));
                QTest::keyClicks(d.Edit(111), QString::fromStdString(sixty));
                Click(d.Button(kIdOk));
                // The derived description is put into its field even when it is refused, and
                // selected, so the user sees what clashed and can type another over it.
                if (taken) {
                    EXPECT_TRUE(d.isVisible());
                    EXPECT_EQ(d.focusWidget(), d.Edit(110)) << "focused";
                    EXPECT_EQ(d.Edit(110)->selectedText(), QString::fromStdString(forty));
                }
            },
            &boxes);
        if (taken) {
            EXPECT_EQ(result, kIdCancel);
            ASSERT_EQ(boxes.shown.size(), 1u);
            // Message texts are bytes of code page 1252, not UTF-8, so the umlaut is a single
            // escaped byte.
            EXPECT_EQ(boxes.shown[0].text,
                      "Die gew\xE4hlte Beschreibung ist bereits vorhanden");  // code page 1252
            EXPECT_EQ(boxes.shown[0].caption, "Eingabefehler");
            EXPECT_EQ(boxes.shown[0].style, mb::kOk | mb::kIconExclamation);
        } else {
            ASSERT_EQ(result, kIdOk);
            EXPECT_TRUE(boxes.shown.empty());
            EXPECT_EQ(form.Description, forty);
            // Only the description is cut to 40 characters; the message itself is stored in full.
            EXPECT_EQ(form.Command, sixty);
        }
    }
}

TEST(EntryEditor, DescriptionsThatDifferInCaseAreDifferent) {
    EntryList entries;
    entries.Append(test::SampleEntry("Backup", kMarch3rd1996));
    testing::RecordingBoxes boxes;
    EntryForm form = NewEntryForm(kMarch3rd1996, "tar");
    const int result = RunEditorOn(
        form, EditorMode::NewEntry, entries,
        [](EntryEditorDialog& d) {
            // The list already holds "Backup". The comparison for duplicates is exact, so "backup"
            // is accepted without a message.
            QTest::keyClicks(d.Edit(110), "backup");
            Click(d.Button(kIdOk));
        },
        &boxes);
    EXPECT_EQ(result, kIdOk);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST(EntryEditor, ChangeExistingShowsTheEntry) {
    EntryList entries;
    ScheduleEntry entry = test::SampleEntry("Rechner", kMarch3rd1996);
    // The values differ from those of a new entry as far as possible, so a control left at its
    // default would be noticed. February 29th exists in 1996 and must not be cut on loading.
    entry.FirstRun = DateTime(29, 2, 1996, 6, 5, 0);
    entry.IsMessage = true;
    entry.IsProgram = false;
    entry.AsIcon = false;
    entry.IntervalUnit = kOnce;
    entry.IntervalCount = 12;
    // Monday comes first, matching box 121: true and false here mean that 121 is ticked and 122 is
    // not.
    entry.Weekdays = {true, false, true, false, true, false, false};
    EntryForm form = FormFromEntry(entry);
    RunEditorOn(form, EditorMode::ChangeExisting, entries, [](EntryEditorDialog& d) {
        EXPECT_EQ(d.windowTitle(), Utf8("Klockwarden - bestehenden Eintrag verändern"));
        EXPECT_EQ(d.Edit(110)->text(), "Rechner");
        EXPECT_EQ(d.Label(142)->text(), "Nachricht :");
        EXPECT_EQ(d.Edit(112)->text(), "06");
        EXPECT_EQ(d.Edit(114)->text(), "05");
        EXPECT_EQ(d.Edit(116)->text(), "29");
        EXPECT_EQ(d.Combo(118)->currentText(), "Februar");
        // The count is shown even though "einmalig" disables its field, so a stored 12 is visible
        // as "012" and not replaced by the default.
        EXPECT_EQ(d.Edit(128)->text(), "012");
        EXPECT_FALSE(d.Edit(128)->isEnabled()) << "einmalig";
        EXPECT_FALSE(d.Button(131)->isEnabled()) << "a message has nothing to browse";
        EXPECT_TRUE(d.Button(121)->isChecked());
        EXPECT_FALSE(d.Button(122)->isChecked());
        EXPECT_TRUE(d.Button(kIdOk)->isEnabled());
    });
}

TEST(EntryEditor, DurchsuchenPutsTheChosenPathIntoTheCommand) {
    EntryList entries;
    test::PresetFiles files;
    EntryForm form = NewEntryForm(kMarch3rd1996, "");
    RunEditorOn(
        form, EditorMode::NewEntry, entries,
        [&](EntryEditorDialog& d) {
            // An empty answer stands for a cancelled file dialog; the command must stay as it was.
            files.answer.reset();
            Click(d.Button(131));
            EXPECT_EQ(d.Edit(111)->text(), "");
            EXPECT_FALSE(d.Button(kIdOk)->isEnabled()) << "cancelled: nothing changes";
            files.answer = QStringLiteral("/usr/games/sol");
            Click(d.Button(131));
            EXPECT_EQ(d.Edit(111)->text(), "/usr/games/sol");
            // A path set by the program must enable the button just as typing does.
            EXPECT_TRUE(d.Button(kIdOk)->isEnabled());
        },
        nullptr, &files);
    // Counts both clicks, so the unchanged field after the first one is the result of a cancelled
    // choice and not of a dialog that never opened.
    EXPECT_EQ(files.asked, 2);
}

// A chosen path with blanks is quoted, so the program start finds the program; one the field
// cannot hold is refused with the reason, and the field keeps its text.
TEST(EntryEditor, DurchsuchenQuotesBlanksAndRefusesPathsTheFieldCannotHold) {
    EntryList entries;
    test::PresetFiles files;
    testing::RecordingBoxes boxes;
    // The fixed part has 10 characters, so this path has 90, more than the 80 the field holds.
    const QString longPath = "/home/ute/" + QString(80, 'x');
    EntryForm form = NewEntryForm(kMarch3rd1996, "");
    RunEditorOn(
        form, EditorMode::NewEntry, entries,
        [&](EntryEditorDialog& d) {
            files.answer = Utf8("/home/ute/Mein Ordner Ä/Spiel Übung.sh");
            Click(d.Button(131));
            EXPECT_EQ(d.Edit(111)->text(), Utf8("\"/home/ute/Mein Ordner Ä/Spiel Übung.sh\""));
            files.answer = longPath;
            Click(d.Button(131));
            // The refused path leaves the earlier command in place, and confirming then stores
            // that one.
            EXPECT_EQ(d.Edit(111)->text(), Utf8("\"/home/ute/Mein Ordner Ä/Spiel Übung.sh\""));
            Click(d.Button(kIdOk));
        },
        &boxes, &files);
    // One box only: the refusal of the long path. The confirmation afterwards adds none.
    ASSERT_EQ(boxes.shown.size(), 1u);
    // Compared with the function's own text here; the exact wording is checked in the
    // CommandFromPath test.
    EXPECT_EQ(boxes.shown[0].text, CommandFromPath(longPath).refusal);
    EXPECT_EQ(boxes.shown[0].caption, "Eingabefehler");
    EXPECT_EQ(boxes.shown[0].style, mb::kOk | mb::kIconExclamation);
    // The literals are split after the escape because "b" is a hexadecimal digit and would
    // otherwise be read as part of it.
    EXPECT_EQ(form.Command,
              "\"/home/ute/Mein Ordner \xC4/Spiel \xDC"
              "bung.sh\"");
    // No description was typed, so it is derived from the quoted command: "Spiel Üb" is eight
    // characters with the blank, and ".sh" follows.
    EXPECT_EQ(form.Description,
              "Spiel \xDC"
              "b.sh");
}

TEST(DescriptionFromCommand, KeepsEightCharactersOfTheNameAndFourOfTheExtension) {
    // The name starts after the last slash, backslash or drive colon. Up to eight characters are
    // kept before the first dot, then up to four from the dot on: VERYLONGNAME.EXE gives
    // VERYLONG.EXE, and ARCHIV.TAR.GZ gives ARCHIV.TAR. Arguments are not separated from the
    // program, so "xterm -e top" without a dot is simply cut to "xterm -e", and a path that ends
    // in a backslash leaves nothing.
    const struct {
        const char* command;
        const char* description;
    } cases[] = {
        {"C:\\SPIELE\\SOL.EXE", "SOL.EXE"},
        {"/home/anna/spiele/SOL.EXE", "SOL.EXE"},
        {"C:WINFILE.EXE", "WINFILE.EXE"},
        {"NOTEPAD.EXE", "NOTEPAD.EXE"},
        {"C:\\TOOLS\\VERYLONGNAME.EXE", "VERYLONG.EXE"},
        {"C:\\TOOLS\\ARCHIV.TAR.GZ", "ARCHIV.TAR"},
        {"C:\\TOOLS\\README", "README"},
        {"C:\\X\\A.BCDEF", "A.BCD"},
        {"notepad C:\\TEXTE\\BRIEF.TXT", "BRIEF.TXT"},  // from the backslash in the argument
        {"/usr/bin/xterm -e top", "xterm -e"},
        {"C:\\DOS\\", ""},
        {"", ""},
        // The quotes around a path with blanks belong to the command line, not to the name.
        {"\"/home/ute/Mein Ordner \xC4/Spiel \xDC"
         "bung.sh\"",
         "Spiel \xDC"
         "b.sh"},
        {"\"/home/ute/Mein Ordner/sol\"", "sol"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DescriptionFromCommand(c.command), c.description) << c.command;
    }
}

// A path as a command line: the program start splits at blanks, so a path with one is quoted;
// what the command field (80 characters of code page 1252) cannot hold is refused.
TEST(CommandFromPath, QuotesBlanksAndRefusesWhatTheFieldCannotHold) {
    // Refusals go to a message box, so the expected texts are converted to code page 1252 as well.
    const std::string refusedTooLong = Cp1252FromUtf8(
        "Der Pfad ist zu lang f\u00fcr die Befehlszeile (h\u00f6chstens 80 Zeichen):\n");
    const std::string refusedCharacters = Cp1252FromUtf8(
        "Der Pfad enth\u00e4lt Zeichen, die die Befehlszeile nicht aufnehmen kann:\n");
    const struct {
        const char* path;  // UTF-8
        std::string command;
        std::string refusal;
    } cases[] = {
        {"/usr/games/sol", "/usr/games/sol", ""},
        {"/home/ute/Mein Ordner \u00c4/Spiel \u00dcbung.sh",
         "\"/home/ute/Mein Ordner \xC4/Spiel \xDC"
         "bung.sh\"",
         ""},
        {"/home/ute/Tab\tund.sh", "\"/home/ute/Tab\tund.sh\"", ""},
        {"/home/ute/Gr\u00fcn", "/home/ute/Gr\xFCn", ""},
        {"/opt/x/a.sh", "/opt/x/a.sh", ""},
        // 80 characters fit, 81 do not; the quotes count.
        {"/home/ute/xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.sh",
         "/home/ute/xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.sh", ""},
        {"/home/ute/xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.sh", "",
         refusedTooLong +
             "/home/ute/xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.sh"},
        {"/home/ute/x xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.sh", "",
         refusedTooLong +
             "/home/ute/x xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.sh"},
        // Code page 1252 has no Cyrillic; a double quote cannot be quoted.
        {"/home/ute/\u0424\u0430\u0439\u043b", "", refusedCharacters + "/home/ute/????"},
        {"/home/ute/\"Zitat\"", "", refusedCharacters + "/home/ute/\"Zitat\""},
    };
    // Confirms that the row meant for the limit really has 80 characters; the path is plain ASCII,
    // so bytes and characters agree. A row inserted before it shifts the index 5.
    ASSERT_EQ(std::string(cases[5].path).size(), 80u);
    for (const auto& c : cases) {
        const PathCommand result = CommandFromPath(QString::fromUtf8(c.path));
        EXPECT_EQ(result.command, c.command) << c.path;
        EXPECT_EQ(result.refusal, c.refusal) << c.path;
    }
}

TEST(BrowseCommand, FiltersInTheirOrderAndExecutablesByExtensionOrExecuteBit) {
    // The order is part of the contract: the first filter is the one chosen at opening, and the
    // dialog test below picks filters by their position.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ausführbare Dateien", "*.exe;*.com;*.bat;*.pif"},
        {"EXE Dateien", "*.exe"},
        {"COM Dateien", "*.com"},
        {"Batch Dateien", "*.bat"},
        {"PIF Dateien", "*.pif"},
        {"alle Dateien", "*"},
    };
    // Must stop the test on a mismatch, since the loop indexes both lists by the same number.
    ASSERT_EQ(BrowseFilters().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(BrowseFilters()[i].text, expected[i].first);
        EXPECT_EQ(BrowseFilters()[i].patterns, expected[i].second);
    }

    testing::TempDir dir;
    // `executable` says whether the file gets the execute bit, `shown` whether it must count as a
    // program. SOL.EXE passes by extension without the bit, "prog.Com" shows that case does not
    // matter, "backup" has no extension and passes by the bit, and "notes.txt" has neither.
    const struct {
        const char* name;
        bool executable;
        bool shown;
    } files[] = {
        {"SOL.EXE", false, true}, {"start.bat", false, true}, {"prog.Com", false, true},
        {"app.pif", false, true}, {"backup", true, true},     {"notes.txt", false, false},
        {"tool.sh", true, true},  {"data", false, false},
    };
    for (const auto& f : files) {
        const QString path = QString::fromStdString(dir.File(f.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        if (f.executable) {
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        }
        // The file information is created after the permissions are set, so it cannot hold an
        // earlier state.
        EXPECT_EQ(ShownAsExecutable(QFileInfo(path)), f.shown) << f.name;
    }
    // Directories normally carry the execute bit too, as the right to enter them, so the bit alone
    // must not decide.
    EXPECT_FALSE(ShownAsExecutable(QFileInfo(QString::fromStdString(dir.Path().string()))))
        << "a directory is not a program";
}

// Qt's dialog as "Durchsuchen" opens it: the filters shown by their names alone, the first
// chosen, and a picked file comes back with its full path.
TEST(BrowseCommand, QtFileDialogOffersTheFiltersAndReturnsThePickedPath) {
    testing::TempDir dir;
    const QString path = QString::fromStdString(dir.File("SOL.EXE"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QtFileChooser chooser;
    // Arranged before ChooseFile, because that call returns only after the dialog has closed.
    test::OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->nameFilters().size(), 6);
        // Only the beginning is compared, as the full filter text goes on with its patterns even
        // though the dialog hides them.
        EXPECT_TRUE(dialog->selectedNameFilter().startsWith(Utf8("ausführbare Dateien")));
        EXPECT_TRUE(dialog->testOption(QFileDialog::HideNameFilterDetails));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), Utf8("Öffnen"));
        EXPECT_EQ(dialog->labelText(QFileDialog::Reject), "Abbrechen");
        EXPECT_EQ(dialog->labelText(QFileDialog::FileType), "Dateityp:");
        dialog->selectFile(path);
        // accept is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const std::optional<QString> chosen = chooser.ChooseFile(nullptr);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, path);
}

// The filters at work in Qt's dialog: "ausführbare Dateien" shows programs by their extension
// and by the execute bit, "EXE Dateien" by the extension in any case, "alle Dateien" all.
TEST(BrowseCommand, QtFileDialogShowsWhatTheChosenFilterLetsThrough) {
    testing::TempDir dir;
    const QString path = QString::fromStdString(dir.Path().string());
    for (const char* name : {"SOL.EXE", "notes.txt", "backup"}) {
        QFile file(QDir(path).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
    }
    // setPermissions replaces the whole set, so the read and write rights are listed again beside
    // the execute bit.
    QFile(QDir(path).filePath("backup"))
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A directory must stay visible under each filter, or the user could not move into it.
    ASSERT_TRUE(QDir(path).mkdir("spiele"));

    QtFileChooser chooser;
    // Shows that the callback ran; an empty result alone would also come from a chooser that
    // opened no dialog.
    bool opened = false;
    test::OnNextModal([&](QWidget* modal) {
        opened = true;
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(path);
        // The dialog's view shows the proxy's rows, so the rows are counted there; the file system
        // model behind it is needed only to find the directory.
        QAbstractProxyModel* proxy = dialog->proxyModel();
        ASSERT_NE(proxy, nullptr);
        auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
        ASSERT_NE(files, nullptr);
        const auto shown = [&] {
            // Looked up anew on each call, because filtering and loading can make an earlier index
            // invalid.
            const QModelIndex root = proxy->mapFromSource(files->index(path));
            QStringList names;
            for (int row = 0; row < proxy->rowCount(root); ++row) {
                names << proxy->index(row, 0, root).data().toString();
            }
            // Sorting makes the comparison independent of the model's order. It goes by character
            // code, so "SOL.EXE" comes before "backup" in the expected lists.
            names.sort();
            return names;
        };
        const auto showsSoon = [&](const QStringList& expected) {
            // The file system model loads directories in the background and the filter takes
            // effect through events, so the names are compared repeatedly while events run.
            EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == expected; }))
                << shown().join(' ').toStdString();
        };
        showsSoon({"SOL.EXE", "backup", "spiele"});
        // The name Qt gives the filter list inside its own dialog; a native dialog would not have
        // this child.
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        // Position 5 is "alle Dateien", the only filter that lets notes.txt through.
        test::ChooseLine(types, 5);
        showsSoon({"SOL.EXE", "backup", "notes.txt", "spiele"});
        // Position 1 is "EXE Dateien": "backup" disappears, since its execute bit counts only for
        // the first filter.
        test::ChooseLine(types, 1);
        showsSoon({"SOL.EXE", "spiele"});
        // Going back to the first filter proves that a file hidden by a narrower one returns.
        test::ChooseLine(types, 0);
        showsSoon({"SOL.EXE", "backup", "spiele"});
        dialog->reject();
    });
    EXPECT_FALSE(chooser.ChooseFile(nullptr).has_value()) << "cancelled";
    EXPECT_TRUE(opened);
}

}  // namespace
}  // namespace klw
