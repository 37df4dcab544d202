#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform.h"

namespace klw::test {

// A message box double: records every box and answers with a preset button.
class RecordingBoxes : public MessageBoxService {
  public:
    struct Box {
        std::string text;
        std::string caption;
        unsigned style = 0;
    };
    int answer = mb::kIdOk;
    std::vector<Box> shown;

    int Show(std::string_view text, std::string_view caption, unsigned style) override {
        shown.push_back({std::string(text), std::string(caption), style});
        return answer;
    }
};

// Runs action once on the next modal window other than current that opens; the modal loop that
// opens it keeps processing events, so this is how a test works a dialog or box.
void OnNextModal(std::function<void(QWidget*)> action, QWidget* current = nullptr);

}  // namespace klw::test
