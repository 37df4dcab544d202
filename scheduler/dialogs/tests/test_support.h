#pragma once

#include <QWidget>
#include <functional>

namespace klw::test {

// Runs action once on the next modal window other than current that opens; the modal loop that
// opens it keeps processing events, so this is how a test works a dialog or box.
void OnNextModal(std::function<void(QWidget*)> action, QWidget* current = nullptr);

}  // namespace klw::test
