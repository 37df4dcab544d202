#pragma once

// Opening the clock's window menu as a user does, for the tests that look at it.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QString>
#include <QTest>
#include <QTimer>
#include <utility>
#include <vector>

namespace klw::testing {

// The window menu as it opens on the Menu key: the text of each command with whether it can be
// chosen, popups and separators left out. The menu is closed again.
inline std::vector<std::pair<QString, bool>> OpenedMenu(QWidget& icon) {
    std::vector<std::pair<QString, bool>> items;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            for (const QAction* action : popup->actions()) {
                if (!action->isSeparator() && action->menu() == nullptr) {
                    items.emplace_back(action->text(), action->isEnabled());
                }
            }
            popup->close();
        }
    });
    poll.start(1);
    // The menu runs its own loop until the poll closes it.
    QTest::keyClick(&icon, Qt::Key_Menu);
    return items;
}

}  // namespace klw::testing
