#pragma once

// The entry editor: the modal dialog in which one schedule entry is written. It works on an
// EntryForm only; the execution list prepares the form (NewEntryForm or FormFromEntry), runs the
// dialog and builds the new entry from the confirmed form (EntryFromForm), see RunEditor in
// execution_list_dialog.h.
//
//   EntryForm form = NewEntryForm(clock.Now(false).moment, proposedCommand);
//   EntryEditorDialog editor(owner, form, EditorMode::NewEntry, entries, files);
//   if (editor.Run() == kIdOk) entries.Append(EntryFromForm(form, clock.Now(true).moment));
//
// "Durchsuchen" asks a FileChooser for a program file; QtFileChooser is Qt's file dialog with
// the program's filters. On Linux "ausführbare Dateien" also shows files with the execute bit,
// since Linux programs have no extension.

#include <QFileInfo>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "date_time.h"
#include "entry_list.h"
#include "schedule_entry.h"
#include "spin_range.h"
#include "template_dialog.h"

namespace klw {

enum class EditorMode : std::int16_t { NewEntry = 1, ChangeExisting = 2 };

// The editor's value record, in the order of its controls. Texts are code page 1252; flags are
// words holding 0 or 1.
struct EntryForm {
    std::string Label;                       // 142, 15 characters
    std::string Description;                 // 110, 40
    std::string Command;                     // 111, 80
    std::string HourText;                    // 112, 2
    std::string MinuteText;                  // 114, 2
    std::string DayText;                     // 116, 2
    std::string YearText;                    // 119, 4
    std::string CountText;                   // 128, 3
    SpinRange HourSpin;                      // 113
    SpinRange MinuteSpin;                    // 115
    SpinRange DaySpin;                       // 117
    SpinRange YearSpin;                      // 120
    SpinRange CountSpin;                     // 129
    std::array<std::int16_t, 7> Weekdays{};  // 121..127, Mo .. So
    std::int16_t CatchUpAll = 0;             // 136
    std::int16_t CatchUpLast = 0;            // 137
    std::int16_t CatchUpNone = 0;            // 138
    std::int16_t IsMessage = 0;              // 139
    std::int16_t IsProgram = 0;              // 140
    std::int16_t AsIcon = 0;                 // 143
    std::int16_t MonthIndex = 0;             // 118, 0 = Januar
    std::int16_t UnitIndex = 0;              // 130, the IntervalUnit value

    friend bool operator==(const EntryForm&, const EntryForm&) = default;
};

inline constexpr int kDescriptionCapacity = 40;
// The years of a first run. They reach 2099, the last year whose weekdays the calendar gets
// right, so that entries can be made for the present and the years ahead.
inline constexpr std::int16_t kFirstYear = 1991;
inline constexpr std::int16_t kLastSpinnerYear = 2099;
inline constexpr int kLastFieldYear = 2099;
inline constexpr int kCommandCapacity = 80;

// The form of "Hinzufügen" and of a dropped file at that moment, with the command proposed.
EntryForm NewEntryForm(const DateTime& now, std::string_view command);
// The form of "Ändern" for an existing entry.
EntryForm FormFromEntry(const ScheduleEntry& entry);
// The new entry a confirmed form describes; `now` (with seconds) for the move past the present
// of an entry without catch-up.
ScheduleEntry EntryFromForm(const EntryForm& form, const DateTime& now);

// The description proposed for a command line: the name part after the last "\" (or "/", the
// host's separator), else after the last ":", with the name cut to 8 characters and the
// extension from its first "." cut to 4. Double quotes (around a path with blanks) are left
// out of it.
std::string DescriptionFromCommand(std::string_view command);

// A file's full path as the command line that starts it, for a dropped file and for
// "Durchsuchen": in double quotes when it holds a blank or a tab, since the program start splits
// the command line there. A path the command field cannot hold (more than 80 characters with
// the quotes, a character code page 1252 lacks, a double quote of its own) is refused: the
// command stays empty and `refusal` says why, in German, code page 1252, with the path.
struct PathCommand {
    std::string command;
    std::string refusal;
};
PathCommand CommandFromPath(const QString& path);

// The file-open dialog of "Durchsuchen".
class FileChooser {
  public:
    virtual ~FileChooser() = default;
    // The full path of the chosen file, or nothing when the user cancelled.
    virtual std::optional<QString> ChooseFile(QWidget* owner) = 0;
};

struct BrowseFilter {
    const char* text;      // UTF-8, as shown
    const char* patterns;  // separated by ";"
};
// The filters in order; the first is preselected.
const std::vector<BrowseFilter>& BrowseFilters();
// Whether "ausführbare Dateien" shows the file: one of its extensions (in any case) or, on
// Linux, a regular file with the execute bit.
bool ShownAsExecutable(const QFileInfo& file);

// Qt's file dialog with those filters; the file must exist.
class QtFileChooser : public FileChooser {
  public:
    std::optional<QString> ChooseFile(QWidget* owner) override;
};

class EntryEditorDialog : public TemplateDialog {
    Q_OBJECT
  public:
    EntryEditorDialog(QWidget* owner, EntryForm& form, EditorMode mode, const EntryList& entries,
                      FileChooser& files);

    bool OkEnabled() const { return okEnabled_; }
    bool IntervalEnabled() const { return intervalEnabled_; }
    bool MessageMode() const { return messageMode_; }

  protected:
    void SetupWindow() override;
    bool CanClose() override;

  private:
    void ApplyOkEnabled();
    void ApplyMonthRule();
    void ApplyFebruaryRule();
    void ApplyIntervalEnabled();
    void SwitchMessageMode(bool message);  // "Nachricht" or "Programm" was clicked
    void BrowseCommand();
    void SetDayRange(int high);
    void FillInDescription();

    EditorMode mode_;
    const EntryList& entries_;
    FileChooser& files_;
    bool okEnabled_ = false;
    bool intervalEnabled_ = false;
    bool messageMode_ = false;
};

}  // namespace klw
