/*
 * Turns schedule entries into an editable form and back, and runs the dialog that edits the form.
 * NewEntryForm or FormFromEntry fills an EntryForm, the dialog's constructor ties its fields to
 * the controls, SetupWindow brings lists, ranges and enabled states in line, and EntryFromForm
 * builds an entry from the resulting values. While the dialog is open, handlers keep the day range
 * in step with month and year, and CanClose completes the description and turns away one already
 * taken. Command and description are measured as code page 1252 bytes, one per character.
 */
#include "entry_editor_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QStringList>

#include "code_page_1252.h"
#include "qt_text.h"

namespace klw {

namespace {

// Control numbers of the editor's template.
enum : int {
    kDescription = 110,
    kCommand = 111,
    kHourText = 112,
    kHourSpin = 113,
    kMinuteText = 114,
    kMinuteSpin = 115,
    kDayText = 116,
    kDaySpin = 117,
    kMonthList = 118,
    kYearText = 119,
    kYearSpin = 120,
    // The seven weekday boxes take 121 to 127, addressed as kFirstWeekday + day, so these numbers
    // must stay consecutive.
    kFirstWeekday = 121,
    kCountText = 128,
    kCountSpin = 129,
    kUnitList = 130,
    kBrowse = 131,
    kCatchUpAll = 136,
    kCatchUpLast = 137,
    kCatchUpNone = 138,
    kMessage = 139,
    kProgram = 140,
    kCommandLabel = 142,
    kAsIcon = 143,
};

// Both labels are plain ASCII, so the same bytes serve the form's label and the fromUtf8 call in
// SwitchMessageMode.
constexpr const char* kProgramLabel = "Befehlszeile :";
constexpr const char* kMessageLabel = "Nachricht :";

// The form keeps check marks as numbers; EntryFromForm reads every non-zero value as set.
std::int16_t Word(bool flag) {
    return flag ? 1 : 0;
}

std::int16_t Narrow(int value) {
    return static_cast<std::int16_t>(value);
}

// Cutting by bytes cannot split a character, because the callers pass code page 1252 text and not
// UTF-8.
std::string Cut(std::string text, std::size_t capacity) {
    if (text.size() > capacity) {
        text.resize(capacity);
    }
    return text;
}

// The literals are UTF-8 and must be decoded as such, or "März" would be garbled.
QStringList Lines(std::initializer_list<const char*> utf8) {
    QStringList lines;
    for (const char* line : utf8) {
        lines << QString::fromUtf8(line);
    }
    return lines;
}

}  // namespace

// The defaults describe a program started as an icon, first due now and then every 1 day on all
// weekdays, with only the last missed run caught up. The number texts stay unset here; SetupWindow
// fills those fields from the spinners.
EntryForm NewEntryForm(const DateTime& now, std::string_view command) {
    EntryForm form;
    form.Label = kProgramLabel;
    form.Command = Cut(std::string(command), kCommandCapacity);
    form.HourSpin = {0, 23, now.Hour};
    form.MinuteSpin = {0, 59, now.Minute};
    // The day starts with the widest range; SetupWindow narrows it to the chosen month.
    form.DaySpin = {1, 31, now.Day};
    form.YearSpin = {kFirstYear, kLastSpinnerYear, now.Year};
    form.CountSpin = {1, 999, 1};
    form.Weekdays.fill(1);
    form.CatchUpLast = 1;
    form.IsProgram = 1;
    form.AsIcon = 1;
    // The month list counts from 0: March is month 3 and index 2. EntryFromForm adds the 1 back.
    form.MonthIndex = Narrow(now.Month - 1);
    form.UnitIndex = kDays;
    return form;
}

EntryForm FormFromEntry(const ScheduleEntry& entry) {
    EntryForm form;
    // An entry that is neither message nor program gets an empty label.
    form.Label = entry.IsMessage ? kMessageLabel : entry.IsProgram ? kProgramLabel : "";
    form.Description = entry.Description;
    form.Command = entry.Command;
    form.HourSpin = {0, 23, entry.FirstRun.Hour};
    form.MinuteSpin = {0, 59, entry.FirstRun.Minute};
    form.DaySpin = {1, 31, entry.FirstRun.Day};
    form.YearSpin = {kFirstYear, kLastSpinnerYear, entry.FirstRun.Year};
    form.CountSpin = {1, 999, entry.IntervalCount};
    for (std::size_t day = 0; day < form.Weekdays.size(); ++day) {
        form.Weekdays[day] = Word(entry.Weekdays[day]);
    }
    form.CatchUpAll = Word(entry.CatchUpAll);
    form.CatchUpLast = Word(entry.CatchUpLast);
    form.CatchUpNone = Word(entry.CatchUpNone);
    form.IsMessage = Word(entry.IsMessage);
    form.IsProgram = Word(entry.IsProgram);
    form.AsIcon = Word(entry.AsIcon);
    form.MonthIndex = Narrow(entry.FirstRun.Month - 1);
    form.UnitIndex = entry.IntervalUnit;
    return form;
}

// Reads the spinner positions and not the number texts, so a typed number counts only once it has
// reached its spinner.
ScheduleEntry EntryFromForm(const EntryForm& form, const DateTime& now) {
    EntryFlags flags;
    for (std::size_t day = 0; day < flags.Weekdays.size(); ++day) {
        flags.Weekdays[day] = form.Weekdays[day] != 0;
    }
    flags.CatchUpAll = form.CatchUpAll != 0;
    flags.CatchUpLast = form.CatchUpLast != 0;
    flags.CatchUpNone = form.CatchUpNone != 0;
    flags.IsMessage = form.IsMessage != 0;
    flags.IsProgram = form.IsProgram != 0;
    flags.AsIcon = form.AsIcon != 0;
    return ScheduleEntry::Construct(form.Description, form.Command, form.HourSpin.Position,
                                    form.MinuteSpin.Position, form.DaySpin.Position,
                                    form.MonthIndex + 1, form.YearSpin.Position, flags,
                                    form.CountSpin.Position, form.UnitIndex, now);
}

// Fills just one half of the result: the command when the path fits, otherwise the refusal text
// with the path on a line of its own. BrowseCommand tells the two apart by an empty refusal.
PathCommand CommandFromPath(const QString& path) {
    const std::string bytes = Cp1252FromQString(path);
    const std::string shown = Cp1252FromUtf8("\n") + bytes;
    // A character the code page lacks does not survive the way there and back, so the comparison
    // finds it. A quotation mark within the path would clash with the quotes added below.
    if (QStringFromCp1252(bytes) != path || path.contains('"')) {
        return {
            {},
            Cp1252FromUtf8("Der Pfad enthält Zeichen, die die Befehlszeile nicht aufnehmen kann:") +
                shown};
    }
    // A blank would otherwise end the program name: /opt/my app/run becomes "/opt/my app/run" with
    // its quotes.
    const bool blank = bytes.find_first_of(" \t") != std::string::npos;
    std::string command = blank ? "\"" + bytes + "\"" : bytes;
    // Measured after quoting, because the quotes take up room too: with a capacity of 80, a path
    // of 79 bytes that contains a blank grows to 81 and is refused.
    if (command.size() > static_cast<std::size_t>(kCommandCapacity)) {
        return {
            {},
            Cp1252FromUtf8("Der Pfad ist zu lang für die Befehlszeile (höchstens 80 Zeichen):") +
                shown};
    }
    return {std::move(command), {}};
}

// Shortens the last path component to the 8.3 form: C:\TOOLS\LONGPROGRAM.EXE gives LONGPROG.EXE.
// Quotes are dropped first, so they neither appear in the result nor use up its characters.
std::string DescriptionFromCommand(std::string_view quotedCommand) {
    std::string unquoted;
    for (const char c : quotedCommand) {
        if (c != '"') {
            unquoted += c;
        }
    }
    const std::string_view command = unquoted;
    std::size_t start = 0;
    if (const std::size_t separator = command.find_last_of("\\/");
        separator != std::string_view::npos) {
        start = separator + 1;
    } else if (const std::size_t colon = command.rfind(':'); colon != std::string_view::npos) {
        // A colon counts only when there is no slash or backslash: C:EDIT.COM gives EDIT.COM.
        start = colon + 1;
    }
    const std::string_view namePart = command.substr(start);
    // The first dot divides the name, not the last: backup.tar.gz gives backup.tar. Without a dot
    // the whole component is the name and the extension stays empty.
    const std::size_t dot = namePart.find('.');
    const std::string_view name = namePart.substr(0, dot).substr(0, 8);
    // Four characters, as the dot is one of them.
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : namePart.substr(dot).substr(0, 4);
    return std::string(name) + std::string(extension);
}

// ---- BrowseCommand's file dialog ----

const std::vector<BrowseFilter>& BrowseFilters() {
    // "alle Dateien" is every file: on Linux "*.*" would miss names without a dot.
    static const std::vector<BrowseFilter> kFilters = {
        {"ausführbare Dateien", "*.exe;*.com;*.bat;*.pif"},
        {"EXE Dateien", "*.exe"},
        {"COM Dateien", "*.com"},
        {"Batch Dateien", "*.bat"},
        {"PIF Dateien", "*.pif"},
        {"alle Dateien", "*"},
    };
    // The order matters: DialogFilters and ChooseFile both treat the first entry as the filter for
    // executables.
    return kFilters;
}

bool ShownAsExecutable(const QFileInfo& file) {
    static const QStringList kExtensions = {QStringLiteral("exe"), QStringLiteral("com"),
                                            QStringLiteral("bat"), QStringLiteral("pif")};
    // Directories must be ruled out first, because one may be named like a program, such as
    // tools.com, and its execute bit only means that it can be entered.
    if (file.isDir()) {
        return false;
    }
    // The extension alone is enough, in upper or lower case, so SETUP.EXE is shown even without an
    // execute bit.
    if (kExtensions.contains(file.suffix(), Qt::CaseInsensitive)) {
        return true;
    }
    return file.isFile() && file.isExecutable();
}

namespace {

// Lets directories through always and, while "ausführbare Dateien" is chosen, only the files
// ShownAsExecutable accepts. Name patterns cannot express the execute bit, so that filter gives
// the dialog "*" and this model does the choosing.
class ExecutableFilter : public QSortFilterProxyModel {
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void SetActive(bool active) {
        active_ = active;
        // The proxy cannot see that a member has changed; without this call the rows would stay
        // filtered by the old choice.
        invalidateFilter();
    }

  protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        if (!active_) {
            return true;
        }
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // With any other source model there is no file information to judge by, so every row
        // passes.
        if (files == nullptr) {
            return true;
        }
        // The row and parent belong to the source model, so the index is made there and not in the
        // proxy.
        const QModelIndex index = files->index(row, 0, parent);
        return files->isDir(index) || ShownAsExecutable(files->fileInfo(index));
    }

  private:
    // Must match the filter chosen at the start: ChooseFile selects the first one before it
    // connects the signal, so that selection does not reach SetActive.
    bool active_ = true;
};

// "text (pattern pattern)" as Qt's file dialog reads a filter; the part in brackets is hidden.
QStringList DialogFilters() {
    QStringList filters;
    bool first = true;
    for (const BrowseFilter& filter : BrowseFilters()) {
        // Qt separates patterns by blanks: the first entry becomes "ausführbare Dateien (*)", the
        // fourth "Batch Dateien (*.bat)".
        const QString patterns =
            first ? QStringLiteral("*") : QString::fromUtf8(filter.patterns).replace(';', ' ');
        filters << QStringLiteral("%1 (%2)").arg(QString::fromUtf8(filter.text), patterns);
        first = false;
    }
    return filters;
}

}  // namespace

std::optional<QString> QtFileChooser::ChooseFile(QWidget* owner) {
    QFileDialog dialog(ModalParent(owner));
    UseModalFrame(dialog);
    // Qt's own dialog: the platform's cannot take the filter model.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // German whether or not Qt's own translations are installed.
    dialog.setWindowTitle(QString::fromUtf8("Öffnen"));
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Suchen in:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Dateiname:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Dateityp:"));
    dialog.setLabelText(QFileDialog::Accept, QString::fromUtf8("Öffnen"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Abbrechen"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The dialog is the parent and deletes the filter with itself.
    auto* filter = new ExecutableFilter(&dialog);
    dialog.setProxyModel(filter);
    const QStringList filters = DialogFilters();
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.front());
    // The dialog names the chosen filter as it shows it, without the hidden patterns.
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, filter,
        [filter, first = filters.front(), shown = QString::fromUtf8(BrowseFilters().front().text)](
            const QString& chosen) { filter->SetActive(chosen == first || chosen == shown); });
    // Cancelling and an empty selection both give no path, which BrowseCommand takes as leaving
    // the command alone.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().front();
}

// ---- the dialog ----

EntryEditorDialog::EntryEditorDialog(QWidget* owner, EntryForm& form, EditorMode mode,
                                     const EntryList& entries, FileChooser& files)
    : TemplateDialog(owner, "HINZUDLG"), mode_(mode), entries_(entries), files_(files) {
    BindText(kCommandLabel, form.Label, 15);
    BindText(kDescription, form.Description, kDescriptionCapacity);
    BindText(kCommand, form.Command, kCommandCapacity);
    BindNumber(kHourText, form.HourText, 2, 0, 23, kHourSpin);
    BindNumber(kMinuteText, form.MinuteText, 2, 0, 59, kMinuteSpin);
    BindNumber(kDayText, form.DayText, 2, 1, 31, kDaySpin);
    BindNumber(kYearText, form.YearText, 4, kFirstYear, kLastFieldYear, kYearSpin);
    BindNumber(kCountText, form.CountText, 3, 1, 999, kCountSpin);
    BindSpin(kHourSpin, form.HourSpin);
    BindSpin(kMinuteSpin, form.MinuteSpin);
    BindSpin(kDaySpin, form.DaySpin);
    BindSpin(kYearSpin, form.YearSpin);
    BindSpin(kCountSpin, form.CountSpin);
    for (int day = 0; day < 7; ++day) {
        // The box number and the place in the form's array advance together, so both must keep the
        // same order of days.
        BindCheck(kFirstWeekday + day, form.Weekdays[static_cast<std::size_t>(day)]);
    }
    BindCheck(kCatchUpAll, form.CatchUpAll);
    BindCheck(kCatchUpLast, form.CatchUpLast);
    BindCheck(kCatchUpNone, form.CatchUpNone);
    BindCheck(kMessage, form.IsMessage);
    BindCheck(kProgram, form.IsProgram);
    BindCheck(kAsIcon, form.AsIcon);
    BindIndex(kMonthList, form.MonthIndex);
    BindIndex(kUnitList, form.UnitIndex);

    Handle(kCommand, [this](Notify) { ApplyOkEnabled(); });
    // A moved spinner is written back to its number field; the argument is the same field length
    // that BindNumber was given above.
    Handle(kHourSpin, [this](Notify) { Number(kHourText)->ShowSpinner(2); });
    Handle(kMinuteSpin, [this](Notify) { Number(kMinuteText)->ShowSpinner(2); });
    Handle(kDaySpin, [this](Notify) { Number(kDayText)->ShowSpinner(2); });
    Handle(kCountSpin, [this](Notify) { Number(kCountText)->ShowSpinner(3); });
    Handle(kYearSpin, [this](Notify) {
        Number(kYearText)->ShowSpinner(4);
        ApplyFebruaryRule();
    });
    // A typed year reaches the spinner without a spinner notification; February follows it
    // all the same, so no 29 February of a common year can be confirmed.
    Handle(kYearText, [this](Notify) {
        if (Number(kYearText)->IsModified()) {
            ApplyFebruaryRule();
        }
    });
    Handle(kMonthList, [this](Notify) { ApplyMonthRule(); });
    Handle(kUnitList, [this](Notify) { ApplyIntervalEnabled(); });
    // Both radio buttons lead to the same method, which ignores the one that has just been
    // switched off.
    Handle(kMessage, [this](Notify) { SwitchMessageMode(true); });
    Handle(kProgram, [this](Notify) { SwitchMessageMode(false); });
    Handle(kBrowse, [this](Notify) { BrowseCommand(); });
}

void EntryEditorDialog::SetupWindow() {
    setWindowTitle(mode_ == EditorMode::NewEntry
                       ? QString::fromUtf8("Klockwarden - neuen Eintrag hinzufügen")
                       : QString::fromUtf8("Klockwarden - bestehenden Eintrag verändern"));
    // The lines must be in the list before an index can be selected, and ApplyMonthRule further
    // down reads that selection.
    Combo(kMonthList)
        ->AddLines(Lines({"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August",
                          "September", "Oktober", "November", "Dezember"}));
    Combo(kMonthList)->SelectRemembered();
    Combo(kUnitList)->AddLines(
        Lines({"einmalig", "Minuten", "Stunden", "Tage", "Monate", "Jahre"}));
    Combo(kUnitList)->SelectRemembered();

    Number(kHourText)->ShowSpinner(2);
    Number(kMinuteText)->ShowSpinner(2);
    Number(kDayText)->ShowSpinner(2);
    Number(kYearText)->ShowSpinner(4);
    // The day range fits the month from the start (not only February), so a day typed before
    // the month list is touched cannot make a date like 31 April.
    ApplyMonthRule();
    Number(kCountText)->ShowSpinner(3);

    // These two flags must mirror the controls from the start, because the handlers compare
    // against them and act only on a change. Index 0 is "einmalig", which has no interval to
    // count.
    intervalEnabled_ = Combo(kUnitList)->Remembered() != 0;
    messageMode_ = Button(kMessage)->isChecked();
    Number(kCountText)->setEnabled(intervalEnabled_);
    Spin(kCountSpin)->setEnabled(intervalEnabled_);
    Button(kAsIcon)->setEnabled(!messageMode_);
    Button(kBrowse)->setEnabled(!messageMode_);
    // A long text shows its beginning, not its end.
    Edit(kDescription)->setCursorPosition(0);
    Edit(kCommand)->setCursorPosition(0);
    CenterWindow(*this);
}

// Runs after each notification of the command field, but touches the button only when the text
// turns empty or stops being so. It holds for messages too: an empty one cannot be confirmed.
void EntryEditorDialog::ApplyOkEnabled() {
    const bool empty = Edit(kCommand)->text().left(kReadTextLimit).isEmpty();
    if (empty && okEnabled_) {
        Button(kIdOk)->setEnabled(false);
        okEnabled_ = false;
    } else if (!empty && !okEnabled_) {
        Button(kIdOk)->setEnabled(true);
        okEnabled_ = true;
    }
}

// Sets the limit on the spinner only; the callers refresh the day field with ShowSpinner.
void EntryEditorDialog::SetDayRange(int high) {
    SpinControl* day = Spin(kDaySpin);
    day->SetRange(1, high);
}

void EntryEditorDialog::ApplyMonthRule() {
    const int index = Combo(kMonthList)->SelIndex();
    // Without a valid selection the day range stays as it was.
    if (index >= 0 && index < 12) {
        const int month = index + 1;
        if (month == 2) {
            // 2024 leaves no remainder and gives 29 days, 2023 leaves 3 and gives 28.
            SetDayRange(Spin(kYearSpin)->Position() % 4 == 0 ? 29 : 28);
        } else if (month == 4 || month == 6 || month == 9 || month == 11) {
            SetDayRange(30);
        } else {
            SetDayRange(31);
        }
    }
    Number(kDayText)->ShowSpinner(2);
}

void EntryEditorDialog::ApplyFebruaryRule() {
    // Index 1 is February; the other months do not depend on the year.
    if (Combo(kMonthList)->SelIndex() != 1) {
        return;
    }
    // Read before the range changes, since a shorter range may no longer hold the 29th. Going from
    // 29 February 2024 to 2025 lowers the limit to 28, and the day field must then be written
    // anew. Days up to 28 fit either way and the field is left alone.
    const bool at29 = Spin(kDaySpin)->Position() == 29;
    SetDayRange(Spin(kYearSpin)->Position() % 4 == 0 ? 29 : 28);
    if (at29) {
        Number(kDayText)->ShowSpinner(2);
    }
}

// Acts only when the choice crosses between "einmalig" and a repeating unit. Going from "Tage" to
// "Monate" takes the early return, as the count fields are already enabled.
void EntryEditorDialog::ApplyIntervalEnabled() {
    const int index = Combo(kUnitList)->SelIndex();
    if (intervalEnabled_ && index == 0) {
        intervalEnabled_ = false;
    } else if (!intervalEnabled_ && index != 0) {
        intervalEnabled_ = true;
    } else {
        return;
    }
    Number(kCountText)->setEnabled(intervalEnabled_);
    Spin(kCountSpin)->setEnabled(intervalEnabled_);
}

void EntryEditorDialog::SwitchMessageMode(bool message) {
    // A change of radio button can notify for both buttons. Only the one now checked may switch
    // the mode, and a repeated click on it changes nothing.
    if (messageMode_ == message || !Button(message ? kMessage : kProgram)->isChecked()) {
        return;
    }
    messageMode_ = message;
    Label(kCommandLabel)->setText(QString::fromUtf8(message ? kMessageLabel : kProgramLabel));
    // Icon start and file choice make sense for programs only, so both are disabled for a message,
    // as in SetupWindow.
    Button(kAsIcon)->setEnabled(!message);
    Button(kBrowse)->setEnabled(!message);
}

void EntryEditorDialog::BrowseCommand() {
    const std::optional<QString> path = files_.ChooseFile(this);
    if (!path) {
        return;
    }
    const PathCommand command = CommandFromPath(*path);
    // A refused path leaves the command as it was; the user sees the reason and can choose again.
    if (!command.refusal.empty()) {
        Boxes().Show(command.refusal, "Eingabefehler", mb::kOk | mb::kIconExclamation);
        return;
    }
    Edit(kCommand)->setText(QStringFromCp1252(command.command));
}

void EntryEditorDialog::FillInDescription() {
    QLineEdit* description = Edit(kDescription);
    if (!description->text().left(kReadTextLimit).isEmpty()) {
        return;
    }
    std::string text = Cp1252FromQString(Edit(kCommand)->text().left(kReadTextLimit));
    if (Button(kProgram)->isChecked()) {
        text = DescriptionFromCommand(text);
    }
    description->setText(QStringFromCp1252(Cut(std::move(text), kDescriptionCapacity)));
}

// The description is completed first, so that a derived one is checked for duplicates like a typed
// one.
bool EntryEditorDialog::CanClose() {
    FillInDescription();
    QLineEdit* field = Edit(kDescription);
    // Looks up the text cut to its capacity, so two long descriptions that differ only beyond it
    // count as the same.
    const std::string description =
        Cut(Cp1252FromQString(field->text().left(kReadTextLimit)), kDescriptionCapacity);
    // The mode plays no part here: when an entry is edited, its own unchanged description counts
    // as taken if the entry is still in the list passed to the constructor.
    if (entries_.FindByDescription(description) == nullptr) {
        return true;
    }
    QApplication::beep();
    Boxes().Show(Cp1252FromUtf8("Die gewählte Beschreibung ist bereits vorhanden"), "Eingabefehler",
                 mb::kOk | mb::kIconExclamation);
    // The whole text is selected, so that typing replaces the rejected description, and false
    // keeps the dialog open.
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    return false;
}

}  // namespace klw
