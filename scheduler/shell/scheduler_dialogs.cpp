#include "scheduler_dialogs.h"

#include <QMessageBox>
#include <QString>

#include "clock_window.h"
#include "code_page_1252.h"

namespace klw {

// Stand-ins until the dialogs join: the list is shown read-only, the settings stay as they are.
void OpenExecutionListFor(ClockWindow& window, const std::string& proposedCommand) {
    QString text;
    for (const ScheduleEntry& entry : window.State().Entries) {
        text += QString::fromStdString(Utf8FromCp1252(entry.Description)) + QLatin1Char('\n');
    }
    if (!proposedCommand.empty()) {
        text += QStringLiteral("\nVorgeschlagen: ") +
                QString::fromStdString(Utf8FromCp1252(proposedCommand));
    }
    QMessageBox::information(&window, QStringLiteral("Ausführungsliste"), text);
}

int RunSettingsDialogFor(ClockWindow&, SettingsForm&, bool& changed) {
    changed = false;
    return 2;
}

}  // namespace klw
