#pragma once

// The entry viewer: one schedule entry shown read-only as nine lines of text.
//
// Entry point (the execution list calls it on a double click):
//
//   ViewerForm form = BuildViewerForm(entry);
//   EntryViewerDialog viewer(owner, form);
//   viewer.Run();   // the result is ignored; "Weiter", Enter, Esc and close all just close it
//
// A value longer than its line shows as much as fits, ending in "…", and the whole text as the
// line's tooltip, so a command line of 80 characters can always be read in full.

#include <string>

#include "schedule_entry.h"
#include "template_dialog.h"

namespace klw {

// The viewer's nine texts (code page 1252). The texts are kept whole (description and command
// may hold 80 characters); the dialog decides how much of each fits its line.
struct ViewerForm {
    std::string CommandLabel;
    std::string DescriptionText;
    std::string CommandText;
    std::string FirstRunText;
    std::string IntervalText;
    std::string WeekdaysText;
    std::string LastRunText;
    std::string NextRunText;
    std::string KindText;

    friend bool operator==(const ViewerForm&, const ViewerForm&) = default;
};

ViewerForm BuildViewerForm(const ScheduleEntry& entry);

class EntryViewerDialog : public TemplateDialog {
    Q_OBJECT
  public:
    EntryViewerDialog(QWidget* owner, const ViewerForm& form);

  protected:
    void SetupWindow() override;

  private:
    void ShowValue(int id, const std::string& text);

    const ViewerForm& form_;
};

}  // namespace klw
