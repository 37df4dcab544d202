/*
 * Drives the settings dialog as a user would and checks what it writes to its two outputs, the
 * SettingsForm and the changed flag. Tests start from StoredForm, run the dialog through RunOn or
 * RunSettingsDialog, and act on controls by number while it is open. Spinners 101 to 109 show
 * their values in labels 111 to 119. Confirming writes the controls back and reports whether a
 * value differs from what was loaded; cancelling leaves the form as it was and reports no change.
 */
#include "settings_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <functional>

#include "dialog_driving.h"

namespace klw {
namespace {

using test::Click;
using test::ClickArrow;

// The form as the main window keeps it for the 36 x 36 icon (radius limit 17).
SettingsForm StoredForm() {
    SettingsForm form;
    form.HourStart.Position = -5;
    form.HourEnd.Position = 8;
    form.HourWidth.Position = 3;
    form.MinuteStart.Position = -17;
    form.MinuteEnd.Position = 14;
    form.MinuteWidth.Position = 1;
    form.SecondStart.Position = 0;
    form.SecondEnd.Position = 17;
    form.SecondWidth.Position = 1;
    form.HourTriangle = 1;
    form.MinuteTriangle = 1;
    form.SecondLine = 1;
    form.ShowSecondHand = 1;
    form.ShowClock = 1;
    // Gives the spinners their ends for radius limit 17; the tests below see -17 to 17 for the end
    // of the hour hand and an upper end of 10 for the thickness of the minute hand.
    SetSettingsRanges(form, 17);
    return form;
}

// Form and flag go in by reference and are read by the tests after the run, so both must outlive
// the dialog, which lives only inside this call.
int RunOn(SettingsForm& form, bool& changed, const std::function<void(SettingsDialog&)>& work) {
    SettingsDialog dialog(nullptr, form, changed);
    return test::RunDriven(dialog, work);
}

TEST(SettingsDialog, OpensWithTheValuesAndTheirLabels) {
    SettingsForm form = StoredForm();
    bool changed = true;
    RunOn(form, changed, [](SettingsDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Klockwarden - Einstellung");
        // Labels pad to two characters: 8 shows as "08" and 0 as "00", while -5 already fills two
        // with its sign.
        const struct {
            int label;
            const char* text;
        } labels[] = {{111, "-5"}, {112, "08"}, {113, "03"}, {114, "-17"}, {115, "14"},
                      {116, "01"}, {117, "00"}, {118, "17"}, {119, "01"}};
        for (const auto& l : labels) {
            EXPECT_EQ(d.Label(l.label)->text(), l.text) << l.label;
        }
        EXPECT_FALSE(d.Button(121)->isChecked());
        EXPECT_TRUE(d.Button(122)->isChecked());
        EXPECT_TRUE(d.Button(127)->isChecked());
        EXPECT_TRUE(d.Button(134)->isChecked());
        EXPECT_TRUE(d.Button(138)->isChecked());
        EXPECT_FALSE(d.Button(140)->isChecked());
        for (int id = 101; id <= 109; ++id) {
            // The steps are negative because a spinner subtracts its step on an upward action; -1
            // and -10 therefore make the upper arrow and Page Up count upwards.
            EXPECT_EQ(d.Spin(id)->LineStep(), -1);
            EXPECT_EQ(d.Spin(id)->PageStep(), -10);
        }
    });
}

// Each spinner is named by the caption above it and described by its hand's group; a value set
// through assistive technology shows in its label as a click would.
TEST(SettingsDialog, AssistiveTechnologyHearsTheSpinnersAndGroups) {
    using R = QAccessible::Role;
    SettingsForm form = StoredForm();
    bool changed = false;
    RunOn(form, changed, [](SettingsDialog& d) {
        test::ExpectAccessible(
            d, {
                   {101, R::SpinBox, "Anfang", "Stundenanzeige"},
                   {102, R::SpinBox, "Ende", "Stundenanzeige"},
                   {103, R::SpinBox, "Stärke", "Stundenanzeige"},
                   {107, R::SpinBox, "Anfang", "Sekundenanzeige"},
                   {121, R::RadioButton, "Linie", "Stundenanzeige"},
                   {125, R::RadioButton, "Dreieck", "Minutenanzeige"},
                   {131, R::Grouping, "Stundenanzeige"},
                   {120, R::Grouping, "weitere Einstellungen"},
                   {136, R::CheckBox, "Symbolposition merken", "weitere Einstellungen"},
                   {kIdOk, R::Button, "Übernehmen"},
               });
        // This is the path a screen reader takes: it sets the value through the interface, not
        // through the spinner's own methods, and both the position and label 111 must follow.
        QAccessibleValueInterface* start = test::AccessibleOf(d.Spin(101))->valueInterface();
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start->currentValue().toInt(), -5);
        start->setCurrentValue(-3);
        EXPECT_EQ(d.Spin(101)->Position(), -3);
        EXPECT_EQ(d.Label(111)->text(), "-3");
    });
}

// Each case performs one user action, confirms with OK and compares the whole form with a fresh
// StoredForm that carries just the expected edit. A field touched by mistake therefore fails the
// case as well.
TEST(SettingsDialog, ConfirmedReportsWhetherAnythingChanged) {
    const struct {
        const char* what;
        std::function<void(SettingsDialog&)> user;
        bool changed;
        std::function<void(SettingsForm&)> expected;  // the stored form from StoredForm()
    } cases[] = {
        {"nothing touched", [](SettingsDialog&) {}, false, [](SettingsForm&) {}},
        {"a spinner moved away and back",
         [](SettingsDialog& d) {
             // The position goes from -5 to -2 and back to -5. The flag reports a difference in
             // values, not that something was clicked.
             ClickArrow(d.Spin(101), true, 3);
             ClickArrow(d.Spin(101), false, 3);
         },
         false, [](SettingsForm&) {}},
        {"upper arrow at 17 stays 17",
         [](SettingsDialog& d) {
             // The second hand's end already stands at its limit of 17, so the click moves nothing
             // and must not count as a change.
             ClickArrow(d.Spin(108), true);
             EXPECT_EQ(d.Label(118)->text(), "17");
         },
         false, [](SettingsForm&) {}},
        {"hour start two up",
         [](SettingsDialog& d) {
             ClickArrow(d.Spin(101), true, 2);
             EXPECT_EQ(d.Label(111)->text(), "-3");
         },
         true, [](SettingsForm& f) { f.HourStart.Position = -3; }},
        {"minute thickness page up ends at 10",
         [](SettingsDialog& d) {
             d.Spin(106)->setFocus();
             // 1 plus the page step of 10 would be 11, which is clamped to the upper end of 10.
             QTest::keyClick(d.Spin(106), Qt::Key_PageUp);
             EXPECT_EQ(d.Label(116)->text(), "10");
         },
         true, [](SettingsForm& f) { f.MinuteWidth.Position = 10; }},
        {"automatisch starten ticked", [](SettingsDialog& d) { Click(d.Button(140)); }, true,
         [](SettingsForm& f) { f.Autostart = 1; }},
        {"Dreieck for the second hand", [](SettingsDialog& d) { Click(d.Button(128)); }, true,
         [](SettingsForm& f) {
             // The two shapes of a hand are exclusive radio buttons, so checking one changes two
             // fields of the form.
             f.SecondLine = 0;
             f.SecondTriangle = 1;
         }},
        {"Anzeigen cleared", [](SettingsDialog& d) { Click(d.Button(134)); }, true,
         [](SettingsForm& f) { f.ShowSecondHand = 0; }},
        {"Uhr im Infobereich ticked",
         [](SettingsDialog& d) {
             EXPECT_EQ(d.Button(142)->text(), QString::fromUtf8("Uhr im Infobereich"));
             EXPECT_FALSE(d.Button(142)->isChecked());
             Click(d.Button(142));
         },
         true, [](SettingsForm& f) { f.ShowInTray = 1; }},
        {"Protokoll führen by the keyboard",
         [](SettingsDialog& d) {
             d.Button(141)->setFocus();
             QTest::keyClick(d.Button(141), Qt::Key_Space);
         },
         true, [](SettingsForm& f) { f.KeepRunLog = 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsForm form = StoredForm();
        // Starts as the opposite of the expected value, so a dialog that never writes the flag
        // cannot pass.
        bool changed = !c.changed;
        const int result = RunOn(form, changed, [&](SettingsDialog& d) {
            c.user(d);
            Click(d.Button(kIdOk));
        });
        EXPECT_EQ(result, kIdOk);
        EXPECT_EQ(changed, c.changed);
        SettingsForm expected = StoredForm();
        c.expected(expected);
        EXPECT_EQ(form, expected);
    }
}

// A stored 40 lies beyond the end of 17 and is clamped on loading. Confirming writes 17 back, yet
// the flag stays false, because the user changed nothing.
TEST(SettingsDialog, ClampedPositionIsWrittenBackButIsNoChange) {
    SettingsForm form = StoredForm();
    form.HourEnd.Position = 40;
    bool changed = true;
    const int result = RunOn(form, changed, [](SettingsDialog& d) {
        EXPECT_EQ(d.Label(112)->text(), "17");
        QTest::keyClick(&d, Qt::Key_Return);
    });
    EXPECT_EQ(result, kIdOk);
    EXPECT_FALSE(changed);
    EXPECT_EQ(form.HourEnd, (SpinRange{-17, 17, 17}));
}

// Both shape fields of a hand can be 0. The dialog must then show neither button checked instead
// of picking one, and the user's first choice counts as a change.
TEST(SettingsDialog, HandWithNeitherShapeOpensClearAndCheckingOneIsAChange) {
    SettingsForm form = StoredForm();
    form.MinuteTriangle = 0;
    bool changed = false;
    RunOn(form, changed, [](SettingsDialog& d) {
        EXPECT_FALSE(d.Button(124)->isChecked());
        EXPECT_FALSE(d.Button(125)->isChecked());
        Click(d.Button(124));
        EXPECT_TRUE(d.Button(124)->isChecked());
        Click(d.Button(kIdOk));
    });
    EXPECT_TRUE(changed);
    EXPECT_EQ(form.MinuteLine, 1);
    EXPECT_EQ(form.MinuteTriangle, 0);
}

// Leaves the dialog by Esc and by the button, each after real edits, so an early write to the form
// would show up in the comparison.
TEST(SettingsDialog, CancellationLeavesTheFormAndReportsNoChange) {
    for (const bool byEsc : {true, false}) {
        SCOPED_TRACE(byEsc ? "Esc" : "Abbrechen");
        SettingsForm form = StoredForm();
        form.SecondEnd.Position = 40;  // not even the clamped value is written
        const SettingsForm before = form;
        // Set to true beforehand so that the false expected below has to come from the dialog.
        bool changed = true;
        // RunSettingsDialog creates its dialog itself, so the test reaches it only as the next
        // modal widget and has to register before the call.
        test::OnNextModal([byEsc](QWidget* modal) {
            auto* d = static_cast<SettingsDialog*>(test::AsDialog(modal));
            ClickArrow(d->Spin(101), true, 2);
            Click(d->Button(140));
            if (byEsc) {
                QTest::keyClick(d, Qt::Key_Escape);
            } else {
                Click(d->Button(kIdCancel));
            }
        });
        const int result = RunSettingsDialog(nullptr, form, changed);
        EXPECT_EQ(result, kIdCancel);
        EXPECT_FALSE(changed);
        EXPECT_EQ(form, before);
    }
}

}  // namespace
}  // namespace klw
