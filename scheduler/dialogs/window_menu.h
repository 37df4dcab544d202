#pragma once

// The window menu of a top-level window, as the original platform keeps it: items addressed by
// position or by command, popups nested in it. The scheduler's icon has no title bar, so this
// layer gives it the platform's standard window menu (in German) and shows it as a Qt menu on a
// right click or Alt+Space; a chosen item comes back as its command value.

#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QWidget;

namespace klw {

// System commands of the standard window menu.
namespace sc {
inline constexpr unsigned kSize = 0xF000;
inline constexpr unsigned kMove = 0xF010;
inline constexpr unsigned kMinimize = 0xF020;
inline constexpr unsigned kMaximize = 0xF030;
inline constexpr unsigned kClose = 0xF060;
inline constexpr unsigned kRestore = 0xF120;
inline constexpr unsigned kTaskList = 0xF130;
}  // namespace sc

class WindowMenu {
  public:
    struct Item {
        enum class Kind { Command, Separator, Popup };
        Kind kind = Kind::Command;
        unsigned command = 0;
        QString text;
        std::shared_ptr<WindowMenu> popup;
        bool enabled = true;  // greyed when false: shown, but cannot be chosen
    };

    // Restore, Move, Size, Minimize, Maximize, separator, Close, separator, Switch To.
    static WindowMenu Standard();

    void AppendCommand(unsigned command, const QString& text);
    void AppendSeparator();
    void AppendPopup(const QString& text, WindowMenu popup);
    // Removes the item at the position (0 first); false when there is none.
    bool DeleteByPosition(int position);
    // Removes the first item of that command; false when there is none.
    bool DeleteByCommand(unsigned command);
    // Removes the separator that stands directly before the item of that command; false when
    // no separator stands there.
    bool DeleteSeparatorBefore(unsigned command);

    // Greys the first item of that command, here or in a popup, or makes it choosable again;
    // false when no item has it.
    bool EnableCommand(unsigned command, bool enabled);

    int Count() const { return static_cast<int>(items_.size()); }
    const Item& At(int position) const { return items_.at(static_cast<std::size_t>(position)); }

    // The menu as Qt shows it; choosing an item calls onCommand with its command value.
    std::unique_ptr<QMenu> ToQMenu(QWidget* parent, std::function<void(unsigned)> onCommand) const;

  private:
    int PositionOf(unsigned command) const;  // -1 when no item has it

    std::vector<Item> items_;
};

}  // namespace klw
