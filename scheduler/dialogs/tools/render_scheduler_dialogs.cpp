// Renders the scheduler's four dialogs as they open, filled with sample entries and settings,
// into <dir>/dialog_<name>.png (execution_list, entry_editor, entry_viewer, settings), each
// with a plain caption bar, so the documentation shows what a user sees. Each dialog is run
// for real and grabbed once it is open. Runs on the offscreen platform unless QT_QPA_PLATFORM
// says otherwise.

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "caption_bar.h"
#include "entry_editor_dialog.h"
#include "entry_viewer_dialog.h"
#include "execution_list_dialog.h"
#include "sample_services.h"
#include "settings_dialog.h"

namespace klw {
namespace {

// Once the next modal dialog is open: `prepare` sets it up as a user would have, then it is
// saved to `path` and closed.
void GrabNextModal(const QString& path, std::function<void(TemplateDialog&)> prepare,
                   int& failures) {
    // Call this before running the dialog: the run blocks until the dialog closes, and only the
    // timer firing inside its event loop gets the picture taken. The counter is held by reference
    // and must outlive the poll.
    auto* poll = new QTimer();
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, path, prepare, &failures] {
        auto* dialog = qobject_cast<TemplateDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        // Stopped first so that events processed during the preparation or the grab cannot start a
        // second picture; deleteLater because the timer is still emitting the signal that runs
        // this code.
        poll->stop();
        poll->deleteLater();
        prepare(*dialog);
        if (WithCaptionBar(dialog->grab(), dialog->windowTitle(), dialog->font()).save(path)) {
            std::printf("%s\n", qPrintable(path));
        } else {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failures;
        }
        // Reached after a failed save too; without it the dialog's run would not return and the
        // tool would hang.
        dialog->reject();
    });
    poll->start();
}

// Builds the entries by way of the editor's form, so they pass through the same conversion as a
// form filled in by hand.
EntryList SampleEntries(ClockService& clock) {
    const DateTime now = clock.Now(true).moment;
    struct Sample {
        const char* description;
        const char* command;
        int hour;
        int unit;
        bool message;
    };
    // The umlaut is written as one byte, not as UTF-8. The escape ends at the r after it, which is
    // no hex digit; a following letter from a to f would be read into it.
    const Sample samples[] = {
        {"Zeitung lesen", "/usr/bin/firefox https://www.tagesschau.de", 8, kDays, false},
        {"Sicherung", "/home/anna/bin/sicherung --alles --ziel=/media/anna/USB-PLATTE/backup", 18,
         kDays, false},
        {"Feierabend", "Zeit f\xFCr den Feierabend!", 17, kDays, true},
        {"Abrechnung", "C:\\BUCHHALT\\ABRECHN.EXE", 9, kMonths, false},
        {"Wecker", "/usr/bin/xclock", 7, kOnce, false},
    };
    EntryList entries;
    for (const Sample& sample : samples) {
        // For the message sample the command column holds the text to show, handed over in the
        // same place as a program's command line.
        EntryForm form = NewEntryForm(now, sample.command);
        form.Description = sample.description;
        form.HourSpin.Position = static_cast<std::int16_t>(sample.hour);
        form.MinuteSpin.Position = 0;
        form.UnitIndex = static_cast<std::int16_t>(sample.unit);
        // The two flags are set as a pair, so exactly one of them is 1.
        form.IsMessage = sample.message ? 1 : 0;
        form.IsProgram = sample.message ? 0 : 1;
        form.Weekdays = {1, 1, 1, 1, 1, 0, 0};
        entries.Append(EntryFromForm(form, now));
    }
    // Gives the first entry a past: it ran on Friday, 1 March, and is due on Monday, 4 March, on
    // either side of the stopped clock's Sunday.
    entries.At(0).LastRun = DateTime(1, 3, 1996, 8, 0, 0);
    entries.At(0).NextRun = DateTime(4, 3, 1996, 8, 0, 0);
    return entries;
}

SettingsForm SampleSettings() {
    SettingsForm form;
    // Matched with the spins below by index, so both lists must keep the same order and length:
    // positions[4], 14, goes to MinuteEnd.
    const std::int16_t positions[] = {-3, 9, 3, -3, 14, 2, -5, 16, 1};
    SpinRange* spins[] = {&form.HourStart,   &form.HourEnd,   &form.HourWidth,
                          &form.MinuteStart, &form.MinuteEnd, &form.MinuteWidth,
                          &form.SecondStart, &form.SecondEnd, &form.SecondWidth};
    for (int i = 0; i < 9; ++i) {
        spins[i]->Position = positions[i];
    }
    SetSettingsRanges(form, 17);
    form.HourTriangle = 1;
    form.MinuteTriangle = 1;
    form.SecondLine = 1;
    form.ShowSecondHand = 1;
    form.ShowClock = 1;
    form.KeepRunLog = 1;
    return form;
}

// Runs the four dialogs one after another, each with its own grab set up beforehand. They share
// one scheduler state, and the services are declared before it so that they are destroyed after
// it.
int Render(const QDir& target) {
    int failures = 0;
    sample::StoppedClock clock;
    sample::SilentBoxes boxes;
    sample::StillCursor cursors;
    sample::NoPrograms programs;
    SchedulerState scheduler(Platform{clock, boxes, cursors, programs});
    scheduler.Entries = SampleEntries(clock);
    scheduler.ListFilePath = QDir::temp().filePath("klw-render.dat").toStdString();
    const ExecutionListSetup setup{scheduler};

    // The line is selected only once the list is open, so the picture shows the dialog with an
    // entry chosen.
    GrabNextModal(
        target.filePath("dialog_execution_list.png"),
        [](TemplateDialog& list) {
            ListBox* lines = list.List(101);
            lines->SetSelIndex(lines->FindExact(QStringLiteral("Sicherung")));
            // As a click on the line does.
            emit lines->Notified(Notify::SelChange);
        },
        failures);
    OpenExecutionList(nullptr, setup, {});

    {
        // Entry 1 is the second sample, the backup, which is also the line selected in the list
        // picture; the viewer below shows it again.
        EntryForm form = FormFromEntry(scheduler.Entries.At(1));
        QtFileChooser files;
        EntryEditorDialog editor(nullptr, form, EditorMode::ChangeExisting, scheduler.Entries,
                                 files);
        // The editor already exists here but is not yet running, so the poll finds it only once
        // Run has made it the active modal window.
        GrabNextModal(
            target.filePath("dialog_entry_editor.png"), [](TemplateDialog&) {}, failures);
        editor.Run();
    }
    {
        const ViewerForm form = BuildViewerForm(scheduler.Entries.At(1));
        EntryViewerDialog viewer(nullptr, form);
        GrabNextModal(
            target.filePath("dialog_entry_viewer.png"), [](TemplateDialog&) {}, failures);
        viewer.Run();
    }
    {
        SettingsForm form = SampleSettings();
        bool changed = false;
        GrabNextModal(
            target.filePath("dialog_settings.png"), [](TemplateDialog&) {}, failures);
        RunSettingsDialog(nullptr, form, changed);
    }
    // Complete by now, since each run returned only after its picture was saved or counted as
    // failed.
    return failures;
}

}  // namespace
}  // namespace klw

int main(int argc, char** argv) {
    // Has to come before the QApplication, which picks its platform when it is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QDir target(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    // Creates the target directory itself with any missing parents, and succeeds if it is already
    // there; saving an image would not create it.
    if (!target.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(target.path()));
        return 1;
    }
    // Reduced to 0 or 1, so the exit status does not depend on how many pictures failed.
    return klw::Render(target) == 0 ? 0 : 1;
}
