/*
 * Tests the dialog that lists window titles and lets the user pick one to switch to. The titles go
 * in as a vector and the answer comes out as an optional line index: Enter, the button or a double
 * click confirm the selected line, while Abbrechen and Esc give no index. Tests that need the
 * dialog afterwards build it themselves and use RunDriven; the others call RunTaskList and reach
 * its dialog through OnNextModal. The last test covers a platform without a window list.
 */
#include "task_list_dialog.h"

#include <gtest/gtest.h>

#include <QTest>

#include "desktop_windows.h"
#include "dialog_driving.h"

namespace klw {
namespace {

using test::Click;
using test::Utf8;

// Two titles are equal on purpose: a choice can be told apart only by its index, and sorting or
// merging the lines would break the match with the windows behind them.
const std::vector<QString> kTitles = {Utf8("Büro – Notizen"), Utf8("xterm"), Utf8("xterm"),
                                      Utf8("Rechner")};

// The rectangle is in viewport coordinates, so clicks at this point must go to list->viewport(),
// not to the list itself.
QPoint CentreOfLine(ListBox* list, int line) {
    return list->visualItemRect(list->item(line)).center();
}

// The lines stand in the order given, also lines of the same title; the first is selected, so
// Enter alone switches to it.
TEST(TaskList, ShowsTheTitlesInTheirOrderWithTheFirstSelected) {
    TaskListDialog dialog(nullptr, kTitles);
    const int result = test::RunDriven<TaskListDialog>(dialog, [](TaskListDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Task-Liste");
        EXPECT_EQ(d.List(101)->Lines(), QStringList(kTitles.begin(), kTitles.end()));
        EXPECT_EQ(d.List(101)->SelIndex(), 0);
        EXPECT_EQ(d.Button(1)->text(), "Wechseln zu");
        EXPECT_EQ(d.Button(2)->text(), "Abbrechen");
        EXPECT_TRUE(d.Button(1)->isEnabled());
        QTest::keyClick(&d, Qt::Key_Return);
    });
    EXPECT_EQ(result, kIdOk);
    EXPECT_EQ(dialog.Chosen(), 0);
}

TEST(TaskList, TheChosenLineIsTheOneSwitchedTo) {
    const struct {
        const char* how;
        std::function<void(TaskListDialog&)> user;
        std::optional<int> chosen;
    } cases[] = {
        {"arrow keys and Enter",
         [](TaskListDialog& d) {
             QTest::keyClick(d.List(101), Qt::Key_Down);
             QTest::keyClick(d.List(101), Qt::Key_Down);
             QTest::keyClick(&d, Qt::Key_Return);
         },
         2},
        {"a click and the button",
         [](TaskListDialog& d) {
             QTest::mouseClick(d.List(101)->viewport(), Qt::LeftButton, {},
                               CentreOfLine(d.List(101), 3));
             Click(d.Button(1));
         },
         3},
        {"a double click",
         [](TaskListDialog& d) {
             // Its first click selects the line.
             QTest::mouseClick(d.List(101)->viewport(), Qt::LeftButton, {},
                               CentreOfLine(d.List(101), 1));
             QTest::mouseDClick(d.List(101)->viewport(), Qt::LeftButton, {},
                                CentreOfLine(d.List(101), 1));
         },
         1},
        {"Abbrechen", [](TaskListDialog& d) { Click(d.Button(2)); }, std::nullopt},
        {"Esc", [](TaskListDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // RunTaskList owns its dialog and blocks until it closes, so the user's actions have to be
        // registered beforehand.
        test::OnNextModal([&](QWidget* modal) {
            auto& d = *static_cast<TaskListDialog*>(test::AsDialog(modal));
            c.user(d);
            // If the action failed to close the dialog, this ends it, so the case fails on its
            // result instead of hanging.
            if (d.isVisible()) {
                d.reject();
            }
        });
        EXPECT_EQ(RunTaskList(nullptr, kTitles), c.chosen);
    }
}

// With no other window on the desktop there is nothing to switch to.
TEST(TaskList, EmptyListOffersNoSwitch) {
    TaskListDialog dialog(nullptr, {});
    const int result = test::RunDriven<TaskListDialog>(dialog, [](TaskListDialog& d) {
        EXPECT_EQ(d.List(101)->count(), 0);
        EXPECT_FALSE(d.Button(1)->isEnabled());
        QTest::keyClick(&d, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
    });
    EXPECT_EQ(result, kIdCancel);
    EXPECT_EQ(dialog.Chosen(), std::nullopt);
}

// Off X11 (here the offscreen platform) the desktop offers no list of windows.
TEST(TaskList, NoWindowListOffX11) {
    EXPECT_FALSE(CanSwitchWindows());
    EXPECT_TRUE(DesktopWindows({}).empty());
}

}  // namespace
}  // namespace klw
