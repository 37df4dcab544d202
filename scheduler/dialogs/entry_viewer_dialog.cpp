/*
 * Turns one schedule entry into display strings and puts them into the labels of a modal window.
 * BuildViewerForm copies or composes the texts in code page 1252; SetupWindow hands them to
 * ShowValue, which converts each one and shortens it to its label's width. The dialog keeps only a
 * reference to the form, so the caller's form must outlive it.
 */
#include "entry_viewer_dialog.h"

#include <QFontMetrics>

#include "code_page_1252.h"
#include "date_time.h"
#include "qt_text.h"

namespace klw {

namespace {

std::string Cp1252(std::string_view utf8) {
    return Cp1252FromUtf8(utf8);
}

// The catch-up flags are tested in the order all, last, none, so the first one set wins; with none
// set the text ends after the dashes. A unit without a name leaves the count and a blank.
std::string IntervalText(const ScheduleEntry& entry) {
    std::string text;
    if (entry.IntervalUnit != kOnce) {
        text = NumberText(entry.IntervalCount, 0) + " " + UnitName(entry.IntervalUnit).value_or("");
    } else {
        text = *UnitName(kOnce);
    }
    text += " -- ";
    if (entry.CatchUpAll) {
        text += Cp1252("alle Ausfühungen nachholen");
    } else if (entry.CatchUpLast) {
        text += Cp1252("letzte Ausführung nachholen");
    } else if (entry.CatchUpNone) {
        text += Cp1252("keine Ausführung nachholen");
    }
    return text;
}

// Flag 0 is Monday: flags 0 and 2 alone give "Mo  Mi  ". The name table has seven places, so
// Weekdays must not grow beyond seven.
std::string WeekdaysText(const ScheduleEntry& entry) {
    static constexpr const char* kDays[] = {"Mo  ", "Di  ", "Mi  ", "Do  ", "Fr  ", "Sa  ", "So  "};
    std::string text;
    for (std::size_t day = 0; day < entry.Weekdays.size(); ++day) {
        if (entry.Weekdays[day]) {
            text += kDays[day];
        }
    }
    return text;
}

std::string KindText(const ScheduleEntry& entry) {
    if (entry.IsMessage) {
        return "Nachricht";
    }
    if (entry.IsProgram) {
        return entry.AsIcon ? "Programm, als Symbol" : "Programm, nicht als Symbol";
    }
    return {};
}

}  // namespace

ViewerForm BuildViewerForm(const ScheduleEntry& entry) {
    ViewerForm form;
    form.CommandLabel = entry.IsMessage   ? "Nachricht:"
                        : entry.IsProgram ? "Befehlszeile:"
                                          : "--?\?--";
    form.DescriptionText = entry.Description;
    form.CommandText = entry.Command;
    form.FirstRunText = entry.FirstRun.LongText("-- keine Startzeit vorhanden --");
    form.IntervalText = IntervalText(entry);
    form.WeekdaysText = WeekdaysText(entry);
    form.LastRunText = entry.LastRun.LongText(Cp1252("-- bisher noch nicht ausgeführt --"));
    form.NextRunText = entry.NextRun.LongText(Cp1252("-- wird nicht wieder ausgeführt --"));
    form.KindText = KindText(entry);
    return form;
}

EntryViewerDialog::EntryViewerDialog(QWidget* owner, const ViewerForm& form)
    : TemplateDialog(owner, "ZEIGEEINTRAG"), form_(form) {}

void EntryViewerDialog::ShowValue(int id, const std::string& text) {
    QLabel* label = Label(id);
    if (label == nullptr) {
        return;
    }
    const QString whole = QStringFromCp1252(text);
    // Measured with the label's own font and present width, so the labels need their final size
    // before this runs.
    const QString shown =
        QFontMetrics(label->font()).elidedText(whole, Qt::ElideRight, label->width());
    label->setText(shown);
    // What does not fit is read in the tooltip.
    label->setToolTip(shown == whole ? QString() : whole);
}

void EntryViewerDialog::SetupWindow() {
    ShowValue(100, form_.CommandLabel);
    ShowValue(101, form_.DescriptionText);
    ShowValue(102, form_.CommandText);
    ShowValue(103, form_.FirstRunText);
    ShowValue(104, form_.IntervalText);
    ShowValue(105, form_.WeekdaysText);
    ShowValue(106, form_.LastRunText);
    ShowValue(107, form_.NextRunText);
    ShowValue(108, form_.KindText);
    CenterWindow(*this);
}

}  // namespace klw
