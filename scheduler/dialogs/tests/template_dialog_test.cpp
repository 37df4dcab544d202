/*
 * Tests the dialog templates and the TemplateDialog class that turns them into Qt windows.
 * Construction creates the controls; Bind calls then tie control numbers to fields of a record and
 * Handle attaches notification handlers. Run loads the record, calls SetupWindow, blocks until the
 * dialog ends and writes the controls back only on confirmation. Errors from construction or
 * binding are kept until Run, which reports them in a box and returns kIdCancel. Because Run
 * blocks, most tests register their user actions with OnNextModal first.
 */
#include "template_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <set>

#include "dialog_templates.h"
#include "test_doubles.h"
#include "test_support.h"

namespace klw {
namespace {

// Controls are looked up by number, so a number used twice in one dialog would make one of the
// controls unreachable. Controls with kNoControlId are exempt, as nothing looks them up.
TEST(DialogTemplates, ControlsLieInsideTheirDialogAndNumbersAreUnique) {
    ASSERT_EQ(AllDialogTemplates().size(), 5u);
    for (const DialogTemplate& dialog : AllDialogTemplates()) {
        SCOPED_TRACE(std::string(dialog.name));
        // Compares addresses: the lookup must return the very entry of the table, not an equal
        // one.
        EXPECT_EQ(FindDialogTemplate(dialog.name), &dialog);
        std::set<int> ids;
        for (const ControlTemplate& control : dialog.controls) {
            SCOPED_TRACE(control.id);
            EXPECT_GE(control.x, 0);
            EXPECT_GE(control.y, 0);
            EXPECT_LE(control.x + control.width, dialog.width);
            if (control.kind != ControlKind::ComboBox) {  // its height is the opened list
                EXPECT_LE(control.y + control.height, dialog.height);
            }
            if (control.id != kNoControlId) {
                EXPECT_TRUE(ids.insert(control.id).second) << "number used twice";
            }
        }
    }
    EXPECT_EQ(FindDialogTemplate("HAUPTICON"), nullptr);
    // The lookup is case-sensitive, so the lower-case form of an existing name finds nothing.
    EXPECT_EQ(FindDialogTemplate("hinzudlg"), nullptr);
}

// The typed getters return null both for an unknown number and for a control of another kind,
// which is why pointers are asserted before use.
TEST(TemplateDialog, ControlsAreFoundByNumberWithTheirKindAndTemplateState) {
    TemplateDialog editor(nullptr, "HINZUDLG");
    ASSERT_EQ(editor.CreationError(), 0);
    EXPECT_EQ(editor.windowTitle(), QString::fromUtf8("Klockwarden -- Eintrag hinzufügen"));
    ASSERT_NE(editor.Edit(110), nullptr);
    EXPECT_EQ(editor.Number(110), nullptr);  // a plain edit
    ASSERT_NE(editor.Number(112), nullptr);
    EXPECT_EQ(editor.Number(112)->text(), "12");
    EXPECT_NE(editor.Spin(113), nullptr);
    EXPECT_NE(editor.Combo(118), nullptr);
    ASSERT_NE(editor.Label(142), nullptr);
    EXPECT_EQ(editor.Label(142)->text(), "Befehlszeile :");
    EXPECT_NE(qobject_cast<QRadioButton*>(editor.Button(139)), nullptr);
    EXPECT_NE(qobject_cast<QCheckBox*>(editor.Button(143)), nullptr);
    ASSERT_NE(editor.Button(1), nullptr);
    EXPECT_EQ(editor.Button(1)->text(), QString::fromUtf8("Übernehmen"));
    // The template leaves this button disabled; a dialog has to enable it in code, as FormDialog
    // does in SetupWindow.
    EXPECT_FALSE(editor.Button(1)->isEnabled());
    EXPECT_TRUE(static_cast<QPushButton*>(editor.Button(1))->isDefault());
    EXPECT_EQ(editor.Control(999), nullptr);
    EXPECT_EQ(editor.Spin(112), nullptr);  // wrong kind
    // Spinners take no tab stop; fields and buttons do.
    EXPECT_EQ(editor.Spin(113)->focusPolicy() & Qt::TabFocus, 0);
    EXPECT_NE(editor.Edit(111)->focusPolicy() & Qt::TabFocus, 0);

    TemplateDialog list(nullptr, "PROGRAMMLISTE");
    ASSERT_NE(list.List(101), nullptr);
    EXPECT_EQ(list.List(101)->focusPolicy() & Qt::TabFocus, 0);
    EXPECT_FALSE(list.Button(103)->isEnabled());
    EXPECT_FALSE(list.Button(104)->isEnabled());
}

TEST(TemplateDialog, SettingsAndViewerControlsAreWhereTheirDialogsLookForThem) {
    TemplateDialog settings(nullptr, "EINSTELLUNG");
    // Spinner 100 + k belongs to label 110 + k. Every third pair (k = 3, 6, 9) is a hand's
    // thickness, whose placeholder has two characters instead of three.
    for (int k = 1; k <= 9; ++k) {
        SCOPED_TRACE(k);
        ASSERT_NE(settings.Spin(100 + k), nullptr);
        ASSERT_NE(settings.Label(110 + k), nullptr);
        EXPECT_EQ(settings.Label(110 + k)->text(), k % 3 == 0 ? "##" : "###");
        // The value label lies left of its spinner, in the same row.
        EXPECT_LT(settings.Label(110 + k)->geometry().right(),
                  settings.Spin(100 + k)->geometry().left());
        EXPECT_TRUE(settings.Spin(100 + k)->geometry().contains(
            settings.Spin(100 + k)->geometry().left(),
            settings.Label(110 + k)->geometry().center().y()));
    }
    for (int id : {121, 122, 124, 125, 127, 128}) {
        EXPECT_NE(qobject_cast<QRadioButton*>(settings.Button(id)), nullptr) << id;
    }
    for (int id : {134, 136, 138, 140, 141}) {
        EXPECT_NE(qobject_cast<QCheckBox*>(settings.Button(id)), nullptr) << id;
    }
    // One group per hand: checking "Dreieck" of the minute hand leaves the hour hand alone.
    settings.Button(121)->setChecked(true);
    settings.Button(125)->click();
    EXPECT_TRUE(settings.Button(121)->isChecked());
    settings.Button(122)->click();
    EXPECT_FALSE(settings.Button(121)->isChecked());

    TemplateDialog viewer(nullptr, "ZEIGEEINTRAG");
    ASSERT_NE(viewer.Label(100), nullptr);
    EXPECT_EQ(viewer.Label(100)->text(), "Befehlszeile:");
    for (int id = 101; id <= 108; ++id) {
        EXPECT_NE(viewer.Label(id), nullptr) << id;
    }
    EXPECT_LT(viewer.Label(101)->y(), viewer.Label(103)->y());
}

// Walks Qt's focus chain from button 134 and expects the template's order. The chain also holds
// widgets that Tab skips, so those must be passed over before comparing.
TEST(TemplateDialog, TabOrderFollowsTheTemplateAmongTabStops) {
    TemplateDialog settings(nullptr, "EINSTELLUNG");
    settings.show();
    QWidget* start = settings.Button(134);
    ASSERT_NE(start, nullptr);
    std::vector<QWidget*> expected = {
        settings.Button(136), settings.Button(138), settings.Button(140), settings.Button(141),
        settings.Button(142), settings.Button(1),   settings.Button(2)};
    QWidget* at = start;
    for (QWidget* next : expected) {
        // Steps at least once, so the walk leaves the current widget before testing for the next
        // tab stop.
        do {
            at = at->nextInFocusChain();
        } while ((at->focusPolicy() & Qt::TabFocus) == 0 || !at->isVisible());
        EXPECT_EQ(at, next);
    }
}

// Dialog units scale with the font: a horizontal unit is a quarter of the average letter width, a
// vertical one an eighth of the font height. The average comes from the 52 letters, rounded: if
// they measure 364 pixels, 364 / 26 = 14 and (14 + 1) / 2 = 7. A button 60 units wide is then (60
// * 7 + 2) / 4 = 105 pixels; adding half the divisor rounds to the nearest pixel.
TEST(TemplateDialog, DialogUnitsFollowTheFontMetrics) {
    TemplateDialog viewer(nullptr, "ZEIGEEINTRAG");
    const QFontMetrics metrics(viewer.font());
    const int average =
        (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 +
         1) /
        2;
    const int height = metrics.height();
    // The dialog is 258 by 131 units; button 1 stands at 195,116, 60 by 12.
    EXPECT_EQ(viewer.width(), (258 * average + 2) / 4);
    EXPECT_EQ(viewer.height(), (131 * height + 4) / 8);
    EXPECT_EQ(viewer.Button(1)->geometry(), QRect((195 * average + 2) / 4, (116 * height + 4) / 8,
                                                  (60 * average + 2) / 4, (12 * height + 4) / 8));
}

// A value record and a dialog bound to it on the editor's template.
struct Form {
    // Strings in the record hold code page 1252 bytes and are converted to and from Unicode at the
    // controls.
    std::string Description;
    std::string HourText;
    SpinRange HourSpin;
    std::int16_t AsIcon = 0;
    std::int16_t IsProgram = 0;
    std::int16_t IsMessage = 0;
    // -1 stands for no line selected.
    std::int16_t MonthIndex = -1;
};

// A small editor used by the record tests. The constructor binds controls to the form by
// reference, so the form must outlive the dialog. The public members let a test count setups,
// record spinner notifications, refuse confirmation or end the dialog while it opens.
class FormDialog : public TemplateDialog {
  public:
    explicit FormDialog(Form& form, QWidget* owner = nullptr) : TemplateDialog(owner, "HINZUDLG") {
        BindText(110, form.Description, 40);
        // At most 2 characters, values from 0 to 23, paired with spinner 113.
        BindNumber(112, form.HourText, 2, 0, 23, 113);
        BindSpin(113, form.HourSpin);
        BindCheck(143, form.AsIcon);
        BindCheck(140, form.IsProgram);
        BindCheck(139, form.IsMessage);
        BindIndex(118, form.MonthIndex);
        // Closes the loop from spinner to field: after each spinner action the new position is
        // shown with two digits. ShowSpinner does not feed the text back, so this does not repeat
        // itself.
        Handle(113, [this](Notify code) {
            spinNotes.push_back(code);
            Number(112)->ShowSpinner(2);
        });
    }
    std::vector<Notify> spinNotes;
    int setups = 0;
    bool refuse = false;
    // Any value other than 0 is the result with which SetupWindow ends the dialog.
    int closeAtOnce = 0;

  protected:
    void SetupWindow() override {
        ++setups;
        Combo(118)->AddLines({"Januar", "Februar", "März"});
        // Has to come after AddLines: the index loaded from the record can be selected only once
        // the combo box has lines.
        Combo(118)->SelectRemembered();
        Number(112)->ShowSpinner(2);
        Button(1)->setEnabled(true);
        if (closeAtOnce != 0) {
            EndDialog(closeAtOnce);
        }
    }
    // Asked on confirmation but not on cancellation: with refuse set, Esc still closes the dialog.
    bool CanClose() override { return !refuse; }
};

Form SampleForm() {
    Form form;
    // Split in two because the f after \xFC would otherwise be read as another hex digit of the
    // escape.
    form.Description =
        "Pr\xFC"
        "fung";                   // code page 1252
    form.HourSpin = {0, 23, 30};  // arrives clamped
    form.AsIcon = 1;
    form.IsProgram = 1;
    form.MonthIndex = 2;
    return form;
}

TEST(TemplateDialog, LoadsTheRecordAndStoresTheControlsOnConfirmation) {
    Form form = SampleForm();
    FormDialog dialog(form);
    // Runs inside dialog.Run(), after the record was loaded and SetupWindow was called.
    test::OnNextModal([&](QWidget*) {
        EXPECT_EQ(dialog.Edit(110)->text(), QString::fromUtf8("Prüfung"));
        // HourText is empty in the sample. The text comes from the spinner, whose 30 was clamped
        // to 23 and shown by SetupWindow.
        EXPECT_EQ(dialog.Number(112)->text(), "23");
        EXPECT_TRUE(dialog.Button(143)->isChecked());
        EXPECT_TRUE(dialog.Button(140)->isChecked());
        EXPECT_FALSE(dialog.Button(139)->isChecked());
        EXPECT_EQ(dialog.Combo(118)->currentText(), QString::fromUtf8("März"));
        // Clamping on load is not a change; IsChanged compares with the loaded position, not with
        // the raw 30.
        EXPECT_FALSE(dialog.IsChanged(113));

        dialog.Edit(110)->selectAll();
        QTest::keyClicks(dialog.Edit(110), QString::fromUtf8("Große Übung"));
        QTest::mouseClick(dialog.Spin(113)->DownArrow(), Qt::LeftButton);
        QTest::mouseClick(dialog.Button(139), Qt::LeftButton);  // the radio group checks itself
        QTest::mouseClick(dialog.Button(143), Qt::LeftButton);
        dialog.Combo(118)->setCurrentIndex(0);
        EXPECT_TRUE(dialog.IsChanged(113));
        // Checking 139 cleared 140 in the same radio group, so a control the user never clicked is
        // changed as well.
        EXPECT_TRUE(dialog.IsChanged(140));
        QTest::mouseClick(dialog.Button(1), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.Run(), kIdOk);
    EXPECT_EQ(dialog.setups, 1);
    // The e and b after the escapes are written as \x65 and \x62, since both letters are hex
    // digits and would extend the escape before them.
    EXPECT_EQ(form.Description, "Gro\xDF\x65 \xDC\x62ung");
    // One click on the lower arrow takes 23 to 22. The text in the record follows because the
    // handler showed the new position in the field.
    EXPECT_EQ(form.HourText, "22");
    EXPECT_EQ(form.HourSpin, (SpinRange{0, 23, 22}));
    EXPECT_EQ(form.AsIcon, 0);
    EXPECT_EQ(form.IsProgram, 0);
    EXPECT_EQ(form.IsMessage, 1);
    EXPECT_EQ(form.MonthIndex, 0);
    EXPECT_EQ(dialog.spinNotes, std::vector<Notify>{Notify::LineDown});
}

// Each way out is tried after real edits to a text and a spinner. In the last case a refused
// confirmation comes first, which must not have stored anything either.
TEST(TemplateDialog, CancellationStoresNothing) {
    struct Case {
        const char* what;
        std::function<void(FormDialog&)> leave;
    };
    const Case cases[] = {
        {"Abbrechen", [](FormDialog& d) { QTest::mouseClick(d.Button(2), Qt::LeftButton); }},
        {"Esc", [](FormDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close button", [](FormDialog& d) { d.close(); }},
        {"own check refuses, then Esc",
         [](FormDialog& d) {
             d.refuse = true;
             QTest::mouseClick(d.Button(1), Qt::LeftButton);
             EXPECT_TRUE(d.isVisible());
             QTest::keyClick(&d, Qt::Key_Escape);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form form = SampleForm();
        FormDialog dialog(form);
        test::OnNextModal([&](QWidget*) {
            QTest::keyClicks(dialog.Edit(110), "x");
            QTest::mouseClick(dialog.Spin(113)->DownArrow(), Qt::LeftButton);
            c.leave(dialog);
        });
        EXPECT_EQ(dialog.Run(), kIdCancel);
        EXPECT_EQ(form.Description,
                  "Pr\xFC"
                  "fung");
        // Not even the clamped 23 is written; the record keeps its 30.
        EXPECT_EQ(form.HourSpin, (SpinRange{0, 23, 30}));
    }
}

TEST(TemplateDialog, EnterConfirmsThroughTheDefaultButtonWhileItIsEnabled) {
    Form form = SampleForm();
    FormDialog dialog(form);
    test::OnNextModal([&](QWidget*) {
        // Enter works by pressing the default button, so while that is disabled the dialog must
        // ignore it and stay open.
        dialog.Button(1)->setEnabled(false);
        QTest::keyClick(dialog.Edit(110), Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        dialog.Button(1)->setEnabled(true);
        QTest::keyClick(dialog.Edit(110), Qt::Key_Return);
    });
    EXPECT_EQ(dialog.Run(), kIdOk);
    EXPECT_EQ(form.HourSpin.Position, 23);  // the clamped position is stored back
}

// Confirmation runs the check of the bound number field before anything is stored. On failure the
// message appears, the field gets the focus with its text selected, and the dialog stays open for
// another try.
TEST(TemplateDialog, AFailedFieldCheckKeepsTheDialogOpen) {
    Form form = SampleForm();
    FormDialog dialog(form);
    testing::RecordingBoxes boxes;
    // Replaces the real message box, which would open a second modal window and wait for an
    // answer.
    dialog.SetMessageBoxService(boxes);
    test::OnNextModal([&](QWidget*) {
        NumberEdit* hour = dialog.Number(112);
        hour->selectAll();
        hour->insert("99");                           // pasted
        EXPECT_EQ(dialog.Spin(113)->Position(), 23);  // 99 never reaches the spinner
        QTest::mouseClick(dialog.Button(1), Qt::LeftButton);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Es sind nur Zahlen zwischen 0 und 23 erlaubt.");
        EXPECT_EQ(boxes.shown[0].caption, "Eingabefehler");
        EXPECT_EQ(boxes.shown[0].style, mb::kOk | mb::kIconExclamation);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.focusWidget(), hour);
        EXPECT_EQ(hour->selectedText(), "99");
        QTest::keyClicks(hour, "7");  // replaces the selection
        QTest::mouseClick(dialog.Button(1), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.Run(), kIdOk);
    // Still the one box from the first attempt: the corrected 7 passed the check without a
    // message.
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(form.HourText, "7");
    EXPECT_EQ(form.HourSpin.Position, 7);
}

// A record with both flags 0 must open with no radio button checked. Exclusive buttons cannot
// normally be cleared by the user, so loading has to leave them clear.
TEST(TemplateDialog, AllRadioButtonsOfAGroupCanLoadClear) {
    Form form = SampleForm();
    form.IsProgram = 0;
    form.IsMessage = 0;
    FormDialog dialog(form);
    test::OnNextModal([&](QWidget*) {
        EXPECT_FALSE(dialog.Button(140)->isChecked());
        EXPECT_FALSE(dialog.Button(139)->isChecked());
        QTest::mouseClick(dialog.Button(140), Qt::LeftButton);
        EXPECT_TRUE(dialog.IsChanged(140));
        QTest::mouseClick(dialog.Button(1), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.Run(), kIdOk);
    EXPECT_EQ(form.IsProgram, 1);
    EXPECT_EQ(form.IsMessage, 0);
}

// Run blocks its caller but keeps processing events. Nothing else closes the dialog here, so the
// test ends only if the timer goes on firing while Run waits.
TEST(TemplateDialog, TimersKeepRunningWhileTheDialogIsOpen) {
    Form form = SampleForm();
    FormDialog dialog(form);
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] {
        if (++ticks == 3) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        }
    });
    clock.start(1);
    EXPECT_EQ(dialog.Run(), kIdCancel);  // ended only by the third tick
    EXPECT_EQ(ticks, 3);
}

TEST(TemplateDialog, ADialogCanCloseItselfWhileItOpens) {
    Form form = SampleForm();
    FormDialog dialog(form);
    // SetupWindow calls EndDialog before the user can act. Run must notice this and return the
    // given result instead of opening the dialog and waiting.
    dialog.closeAtOnce = kIdCancel;
    EXPECT_EQ(dialog.Run(), kIdCancel);
    EXPECT_EQ(dialog.setups, 1);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(TemplateDialog, HandlersReceiveEveryNotificationOfTheirControl) {
    TemplateDialog dialog(nullptr, "PROGRAMMLISTE");
    std::vector<Notify> listNotes;
    int added = 0;
    // Handlers can be attached and the list filled before Run, because the constructor has already
    // created the controls.
    dialog.Handle(101, [&](Notify code) { listNotes.push_back(code); });
    dialog.Handle(102, [&](Notify code) {
        EXPECT_EQ(code, Notify::Clicked);
        ++added;
    });
    ListBox* list = dialog.List(101);
    for (const char* line : {"beta", "Backup", "alpha", "backup", "Alpha"}) {
        list->AddString(QString::fromLatin1(line));
    }
    // Sorted without regard to case, capitals first among equal words: "backup" comes before
    // "beta" because a precedes e.
    EXPECT_EQ(list->Lines(), (QStringList{"Alpha", "alpha", "Backup", "backup", "beta"}));
    list->SetSelIndex(1);  // by the program: no notification
    EXPECT_EQ(list->SelString(), "alpha");
    EXPECT_TRUE(listNotes.empty());
    // Unlike the sort order, the search respects case, so "BACKUP" matches neither spelling.
    EXPECT_EQ(list->FindExact("backup"), 3);
    EXPECT_EQ(list->FindExact("BACKUP"), -1);

    test::OnNextModal([&](QWidget*) {
        const QRect line = list->visualItemRect(list->item(3));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, line.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, line.center());
        QTest::mouseClick(dialog.Button(102), Qt::LeftButton);
        QTest::mouseClick(dialog.Button(1), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.Run(), kIdOk);
    ASSERT_FALSE(listNotes.empty());
    // Only the first and last notifications are checked: the click changes the selection and the
    // double click ends the series. What Qt sends in between is left open.
    EXPECT_EQ(listNotes.front(), Notify::SelChange);
    EXPECT_EQ(listNotes.back(), Notify::DoubleClick);
    EXPECT_EQ(list->SelString(), "backup");
    EXPECT_EQ(added, 1);
    list->DeleteString(list->SelIndex());
    // Deleting the selected line leaves nothing selected; the selection does not move on to a
    // neighbour.
    EXPECT_EQ(list->SelIndex(), -1);
    EXPECT_EQ(list->Lines(), (QStringList{"Alpha", "alpha", "Backup", "beta"}));
}

TEST(TemplateDialog, ComboBoxesSelectByIndexWithoutNotifying) {
    TemplateDialog dialog(nullptr, "HINZUDLG");
    int notes = 0;
    dialog.Handle(130, [&](Notify) { ++notes; });
    IndexComboBox* unit = dialog.Combo(130);
    unit->AddLines({"einmalig", "Minuten", "Stunden", "Tage", "Monate", "Jahre"});
    EXPECT_EQ(unit->SelIndex(), -1);
    unit->SetSelIndex(3);
    EXPECT_EQ(unit->SelIndex(), 3);
    // Index 9 lies beyond the six lines and clears the selection instead of being clamped to the
    // last one.
    unit->SetSelIndex(9);
    EXPECT_EQ(unit->SelIndex(), -1);
    EXPECT_EQ(notes, 0);
    unit->SetSelIndex(3);
    // The same move from 3 to 4 made through the keyboard does notify, once.
    QTest::keyClick(unit, Qt::Key_Down);  // the user picks the next line
    EXPECT_EQ(unit->SelIndex(), 4);
    EXPECT_EQ(notes, 1);
}

// The constructor and the Bind calls do not report errors themselves; Run shows the code and
// returns kIdCancel. -1 means the template was not found, -2 a control that is missing or of the
// wrong kind.
TEST(TemplateDialog, CreationFailuresAreReportedAndRunGivesCancel) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<TemplateDialog>(Form&)> make;
        const char* text;
    };
    const Case cases[] = {
        {"no such template",
         [](Form&) { return std::make_unique<TemplateDialog>(nullptr, "GIBTESNICHT"); },
         "Error code = -1. Continue?"},
        {"no such control",
         [](Form& form) {
             auto dialog = std::make_unique<TemplateDialog>(nullptr, "ZEIGEEINTRAG");
             dialog->BindText(110, form.Description, 50);
             return dialog;
         },
         "Error code = -2. Continue?"},
        {"control of another kind",
         [](Form& form) {
             auto dialog = std::make_unique<TemplateDialog>(nullptr, "EINSTELLUNG");
             dialog->BindSpin(111, form.HourSpin);  // a value label
             return dialog;
         },
         "Error code = -2. Continue?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the dialog, so it is still there when the dialog bound to it is
        // destroyed.
        Form form;
        std::unique_ptr<TemplateDialog> dialog = c.make(form);
        testing::RecordingBoxes boxes;
        // Ja means carry on: Run gives up on this dialog, but the program continues.
        boxes.answers = {mb::kIdYes};
        dialog->SetFailureBoxService(boxes);
        EXPECT_EQ(dialog->Run(), kIdCancel);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, c.text);
        EXPECT_EQ(boxes.shown[0].caption, "Application Error");
        EXPECT_EQ(boxes.shown[0].style, mb::kYesNo | mb::kIconStop);
    }
}

TEST(TemplateDialog, NeinInTheCreationFailureBoxEndsTheProgram) {
    TemplateDialog dialog(nullptr, "GIBTESNICHT");
    testing::RecordingBoxes boxes;
    boxes.answers = {mb::kIdNo};
    dialog.SetFailureBoxService(boxes);
    int result = 0;
    // Run is queued so that it executes inside exec() below. Leaving the program works by ending
    // the running event loop, and without one there would be nothing to end and no exit code to
    // check.
    QTimer::singleShot(0, [&] { result = dialog.Run(); });
    EXPECT_EQ(QApplication::exec(), EXIT_FAILURE);
    EXPECT_EQ(result, kIdCancel);
}

TEST(TemplateDialog, TheFailureBoxIsQtsOwnWithoutAnOwner) {
    TemplateDialog dialog(nullptr, "GIBTESNICHT");
    // Starts as a non-null pointer, so the null expected below proves that the callback ran and
    // found a box without a parent.
    QWidget* parentSeen = &dialog;
    QString textSeen;
    test::OnNextModal([&](QWidget* box) {
        parentSeen = box->parentWidget();
        // qt_msgbox_label is the object name Qt gives the text label inside its own message box.
        textSeen = box->findChild<QLabel*>("qt_msgbox_label")->text();
        for (QPushButton* button : box->findChildren<QPushButton*>()) {
            if (button->text() == "Ja") {
                QTest::mouseClick(button, Qt::LeftButton);
            }
        }
    });
    EXPECT_EQ(dialog.Run(), kIdCancel);
    EXPECT_EQ(parentSeen, nullptr);
    EXPECT_EQ(textSeen, "Error code = -1. Continue?");
}

TEST(CenterWindow, PutsTheOuterRectangleInTheMiddleOfTheScreen) {
    QWidget window;
    // The odd width exercises the integer division: on a screen 800 pixels wide, (800 - 201) / 2
    // gives an offset of 299.
    window.setFixedSize(201, 100);
    CenterWindow(window);
    const QRect screen = window.screen()->geometry();
    // Measured with the frame, since the outer rectangle is what gets centred, and relative to the
    // screen's origin, which need not be 0,0 when there are several screens.
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(screen.x() + (screen.width() - 201) / 2,
                                                       screen.y() + (screen.height() - 100) / 2));
    EXPECT_EQ(window.size(), QSize(201, 100));
}

}  // namespace
}  // namespace klw
