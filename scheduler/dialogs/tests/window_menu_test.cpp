/*
 * Checks WindowMenu through its own items and through the QMenu made from it. The first three
 * cases flatten the menu with Commands and compare the whole sequence, so an item lost or moved by
 * a deletion shows too. The last case reads items and actions by index and so relies on the order
 * that the first case pins down.
 */
#include "window_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

namespace klw {
namespace {

// Writes a separator as 0, so the expected lists can show where separators stand. A popup adds one
// element for itself and none for its contents.
std::vector<unsigned> Commands(const WindowMenu& menu) {
    std::vector<unsigned> commands;
    for (int i = 0; i < menu.Count(); ++i) {
        commands.push_back(
            menu.At(i).kind == WindowMenu::Item::Kind::Separator ? 0 : menu.At(i).command);
    }
    return commands;
}

TEST(WindowMenu, StandardMenuOfAnOverlappedWindow) {
    EXPECT_EQ(Commands(WindowMenu::Standard()),
              (std::vector<unsigned>{sc::kRestore, sc::kMove, sc::kSize, sc::kMinimize,
                                     sc::kMaximize, 0, sc::kClose, 0, sc::kTaskList}));
}

TEST(WindowMenu, DeletesByCommandWhereverTheItemStands) {
    struct {
        unsigned command;
        bool deleted;
        std::vector<unsigned> left;
    } const cases[] = {
        {sc::kRestore, true, {sc::kMove, 0, sc::kClose}},
        {sc::kClose, true, {sc::kRestore, sc::kMove, 0}},
        {sc::kSize, false, {sc::kRestore, sc::kMove, 0, sc::kClose}},
        {0, false, {sc::kRestore, sc::kMove, 0, sc::kClose}},  // a separator has no command
    };
    for (const auto& c : cases) {
        // Built anew for each row, because a successful deletion changes the menu.
        WindowMenu menu;
        menu.AppendCommand(sc::kRestore, QStringLiteral("Wiederherstellen"));
        menu.AppendCommand(sc::kMove, QStringLiteral("Verschieben"));
        menu.AppendSeparator();
        menu.AppendCommand(sc::kClose, QStringLiteral("Schließen"));
        EXPECT_EQ(menu.DeleteByCommand(c.command), c.deleted) << c.command;
        EXPECT_EQ(Commands(menu), c.left) << c.command;
    }
}

TEST(WindowMenu, DeletesBySeparatorBeforeACommand) {
    WindowMenu menu = WindowMenu::Standard();
    // Close stands at index 6 with a separator at 5; that one goes, while the separator at 7
    // stays.
    EXPECT_TRUE(menu.DeleteSeparatorBefore(sc::kClose));
    EXPECT_EQ(Commands(menu),
              (std::vector<unsigned>{sc::kRestore, sc::kMove, sc::kSize, sc::kMinimize,
                                     sc::kMaximize, sc::kClose, 0, sc::kTaskList}));
    EXPECT_FALSE(menu.DeleteSeparatorBefore(sc::kClose));    // Maximize stands before it now
    EXPECT_FALSE(menu.DeleteSeparatorBefore(sc::kRestore));  // nothing before the first item
}

// A greyed item stays in the menu and shows greyed, also in a popup; a command no item has
// changes nothing.
TEST(WindowMenu, GreyedItemsShowGreyed) {
    WindowMenu popup;
    popup.AppendCommand(10, QStringLiteral("Allgemeines"));
    WindowMenu menu = WindowMenu::Standard();
    menu.AppendPopup(QStringLiteral("Einstellung"), std::move(popup));
    EXPECT_TRUE(menu.EnableCommand(sc::kTaskList, false));
    // Command 10 exists only inside the popup, so success here means the search goes into popups.
    EXPECT_TRUE(menu.EnableCommand(10, false));
    EXPECT_FALSE(menu.EnableCommand(99, false));
    EXPECT_FALSE(menu.At(8).enabled);
    EXPECT_TRUE(menu.At(6).enabled);  // Close

    const auto shown = menu.ToQMenu(nullptr, [](unsigned) {});
    const QList<QAction*> actions = shown->actions();
    // Nine standard items, 0 to 8, plus the popup at 9; separators count as actions as well.
    ASSERT_EQ(actions.size(), 10);
    EXPECT_EQ(actions[8]->text(), QStringLiteral("&Wechseln zu...\tStrg+Esc"));
    EXPECT_FALSE(actions[8]->isEnabled());
    EXPECT_TRUE(actions[6]->isEnabled());
    EXPECT_FALSE(actions[9]->menu()->actions().front()->isEnabled());

    EXPECT_TRUE(menu.EnableCommand(sc::kTaskList, true));
    // A new QMenu is made after the change, so this checks the menu's state and not an update of
    // the one shown before.
    EXPECT_TRUE(menu.ToQMenu(nullptr, [](unsigned) {})->actions()[8]->isEnabled());
}

}  // namespace
}  // namespace klw
