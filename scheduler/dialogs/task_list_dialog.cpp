/*
 * Lets the user pick one of the desktop's windows and brings it to the front. OpenTaskList gathers
 * the windows, the dialog shows their names and gives back an index, and that index selects the
 * window to activate. This needs the list to keep its lines in the order they were added.
 */
#include "task_list_dialog.h"

#include <QApplication>

#include "desktop_windows.h"

namespace klw {

namespace {

constexpr int kList = 101;

// The X windows of the program's own top-level windows, which the list leaves out.
std::vector<std::uint32_t> OwnWindows() {
    std::vector<std::uint32_t> own;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        // internalWinId only reads the number, where winId would create a native window; 0 means
        // the widget has none yet.
        if (widget->internalWinId() != 0) {
            own.push_back(static_cast<std::uint32_t>(widget->internalWinId()));
        }
    }
    return own;
}

}  // namespace

TaskListDialog::TaskListDialog(QWidget* owner, std::vector<QString> titles)
    : TemplateDialog(owner, "TASKLISTE"), titles_(std::move(titles)) {
    // Runs on every notification of the list. A double click on a line ends the dialog directly,
    // so the choice is stored here first.
    Handle(kList, [this](Notify code) {
        UpdateSwitchButton();
        if (code == Notify::DoubleClick && List(kList)->SelIndex() >= 0) {
            chosen_ = List(kList)->SelIndex();
            EndDialog(kIdOk);
        }
    });
}

void TaskListDialog::SetupWindow() {
    ListBox* list = List(kList);
    list->clear();
    for (const QString& title : titles_) {
        list->AddString(title);
    }
    list->SetSelIndex(titles_.empty() ? -1 : 0);
    // Selecting by the program sends no notification, so the button is updated by hand.
    UpdateSwitchButton();
    list->setFocus();
    CenterWindow(*this);
}

void TaskListDialog::UpdateSwitchButton() {
    Button(kIdOk)->setEnabled(List(kList)->SelIndex() >= 0);
}

// Refuses to close without a selection, so a confirmed dialog has a valid choice.
bool TaskListDialog::CanClose() {
    const int selected = List(kList)->SelIndex();
    if (selected < 0) {
        return false;
    }
    chosen_ = selected;
    return true;
}

std::optional<int> RunTaskList(QWidget* owner, std::vector<QString> titles) {
    TaskListDialog dialog(owner, std::move(titles));
    if (dialog.Run() != kIdOk) {
        return std::nullopt;
    }
    return dialog.Chosen();
}

void OpenTaskList(QWidget* owner) {
    const std::vector<DesktopWindow> windows = DesktopWindows(OwnWindows());
    std::vector<QString> titles;
    titles.reserve(windows.size());
    for (const DesktopWindow& window : windows) {
        titles.push_back(window.name);
    }
    const std::optional<int> chosen = RunTaskList(owner, std::move(titles));
    // Once the list has gone, so the window manager does not give its focus back elsewhere.
    if (chosen && *chosen < static_cast<int>(windows.size())) {
        ActivateDesktopWindow(windows[static_cast<std::size_t>(*chosen)].id);
    }
}

}  // namespace klw
