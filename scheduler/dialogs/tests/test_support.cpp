/*
 * Polls with a self-deleting timer for a modal window to work on.
 */
#include "test_support.h"

#include <QApplication>
#include <QTimer>

namespace klw::test {

void OnNextModal(std::function<void(QWidget*)> action, QWidget* current) {
    auto* poll = new QTimer();
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, [poll, action = std::move(action), current] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == current || !modal->isVisible()) {
            return;
        }
        // Stopped before action runs, since action may process events itself and the poll would
        // then fire again.
        poll->stop();
        poll->deleteLater();
        action(modal);
    });
    poll->start();
}

}  // namespace klw::test
