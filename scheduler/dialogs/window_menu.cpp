/*
 * Holds a window menu as a flat list of items, where a popup is a nested menu of the same type,
 * and builds a Qt menu from it on request. Deleting by command or before a command first looks up
 * a position in the menu's own list, while enabling also searches the popups. The Qt menu is a
 * snapshot: later edits to the list don't reach one already built.
 */
#include "window_menu.h"

#include <QAction>
#include <QMenu>

namespace klw {

WindowMenu WindowMenu::Standard() {
    WindowMenu menu;
    menu.AppendCommand(sc::kRestore, QStringLiteral("&Wiederherstellen"));
    menu.AppendCommand(sc::kMove, QStringLiteral("&Verschieben"));
    menu.AppendCommand(sc::kSize, QStringLiteral("&Größe ändern"));
    menu.AppendCommand(sc::kMinimize, QStringLiteral("Sy&mbol"));
    menu.AppendCommand(sc::kMaximize, QStringLiteral("Vollb&ild"));
    menu.AppendSeparator();
    // Qt shows the text after the tab in the shortcut column; it registers no key.
    menu.AppendCommand(sc::kClose, QStringLiteral("&Schließen\tAlt+F4"));
    menu.AppendSeparator();
    menu.AppendCommand(sc::kTaskList, QStringLiteral("&Wechseln zu...\tStrg+Esc"));
    return menu;
}

void WindowMenu::AppendCommand(unsigned command, const QString& text) {
    items_.push_back(Item{Item::Kind::Command, command, text, nullptr, true});
}

void WindowMenu::AppendSeparator() {
    items_.push_back(Item{Item::Kind::Separator, 0, {}, nullptr, true});
}

// Copies of a menu share the popup through its pointer, so enabling a command inside it shows in
// all of them.
void WindowMenu::AppendPopup(const QString& text, WindowMenu popup) {
    items_.push_back(
        Item{Item::Kind::Popup, 0, text, std::make_shared<WindowMenu>(std::move(popup)), true});
}

bool WindowMenu::DeleteByPosition(int position) {
    if (position < 0 || position >= Count()) {
        return false;
    }
    items_.erase(items_.begin() + position);
    return true;
}

int WindowMenu::PositionOf(unsigned command) const {
    for (int i = 0; i < Count(); ++i) {
        // Separators and popups carry command 0, so the kind is tested too.
        if (At(i).kind == Item::Kind::Command && At(i).command == command) {
            return i;
        }
    }
    return -1;
}

bool WindowMenu::DeleteByCommand(unsigned command) {
    // An unknown command gives -1, which DeleteByPosition rejects.
    return DeleteByPosition(PositionOf(command));
}

bool WindowMenu::DeleteSeparatorBefore(unsigned command) {
    const int position = PositionOf(command);
    // Below 1 covers both an unknown command (-1) and an item with nothing before it (0). In the
    // standard menu Close is at 6, so the separator at 5 goes and Close moves to 5.
    if (position < 1 || At(position - 1).kind != Item::Kind::Separator) {
        return false;
    }
    return DeleteByPosition(position - 1);
}

bool WindowMenu::EnableCommand(unsigned command, bool enabled) {
    const int position = PositionOf(command);
    if (position >= 0) {
        items_[static_cast<std::size_t>(position)].enabled = enabled;
        return true;
    }
    for (Item& item : items_) {
        if (item.kind == Item::Kind::Popup && item.popup->EnableCommand(command, enabled)) {
            return true;
        }
    }
    return false;
}

namespace {

void Fill(QMenu& target, const WindowMenu& menu, const std::function<void(unsigned)>& onCommand) {
    for (int i = 0; i < menu.Count(); ++i) {
        const WindowMenu::Item& item = menu.At(i);
        switch (item.kind) {
            case WindowMenu::Item::Kind::Separator:
                target.addSeparator();
                break;
            case WindowMenu::Item::Kind::Popup:
                Fill(*target.addMenu(item.text), *item.popup, onCommand);
                break;
            case WindowMenu::Item::Kind::Command: {
                QAction* action = target.addAction(item.text);
                action->setData(item.command);
                action->setEnabled(item.enabled);
                const unsigned command = item.command;
                // Callback and command are captured by value, because the references end with this
                // call and the action fires later.
                QObject::connect(action, &QAction::triggered,
                                 [onCommand, command] { onCommand(command); });
                break;
            }
        }
    }
}

}  // namespace

std::unique_ptr<QMenu> WindowMenu::ToQMenu(QWidget* parent,
                                           std::function<void(unsigned)> onCommand) const {
    auto menu = std::make_unique<QMenu>(parent);
    Fill(*menu, *this, onCommand);
    return menu;
}

}  // namespace klw
