// A busy minute as the user meets it: the clock window with a full list (16380 entries), 300 of
// them due in the same minute, started as real programs (/bin/true) and saved into a list file
// in the temporary directory. While the tick works through them, a timer stands in for the
// icon's repaint (how late it fires is how long the icon waits), and a double click on the icon
// opens the execution list (the time until the list is shown).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "clock_window.h"
#include "dispatcher_fixture.h"
#include "list_file.h"
#include "list_save.h"
#include "program_start.h"
#include "scheduler_dialogs.h"
#include "temp_dir.h"
#include "test_doubles.h"

namespace klw {
namespace {

class NoColours : public ColourChooser {
  public:
    std::optional<ColourValue> Choose(ColourValue, CustomColours&) override { return std::nullopt; }
};

EntryList FullListWithDue(int due, const DateTime& at) {
    EntryList list;
    for (int i = 0; list.Count() < EntryList::kMaxCapacity; ++i) {
        ScheduleEntry e =
            testing::MakeEntry(i < due ? "/bin/true" : "/bin/false", testing::Kind::Program,
                               testing::CatchUp::Last, kDays, 1, at);
        e.Description = "Eintrag " + std::to_string(i);
        if (i >= due) {
            e.NextRun.AddDays(1);
        }
        list.Append(e);
    }
    return list;
}

void BM_BusyMinuteOnTheIcon(benchmark::State& state) {
    const int due = static_cast<int>(state.range(0));
    const DateTime at(6, 5, 1996, 12, 30, 0);
    double longestRepaintWait = 0;
    double listShownAfter = 0;
    for (auto _ : state) {
        state.PauseTiming();
        testing::TempDir dir;
        std::filesystem::create_directories(dir.Path() / "bin");
        std::filesystem::create_directories(dir.Path() / "config" / "klockwarden");
        testing::WriteText(dir.Path() / "config" / "klockwarden" / "KLOCKWRD.INI",
                           "[Allgemeines]\r\n");
        testing::WriteBytes(dir.Path() / "bin" / "KLOCKWRD.DAT",
                            EncodeEntryList(FullListWithDue(due, at)));
        testing::FixedClock clock;
        clock.now = at;
        clock.weekday = 1;
        LinuxProgramStarter programs;
        testing::RecordingCursors cursors;
        NoColours colours;
        ClockWindowSetup setup;
        setup.environment.home = dir.Path().string();
        setup.environment.xdgConfigHome = (dir.Path() / "config").string();
        setup.modulePath = (dir.Path() / "bin" / "klockwrd").string();
        ClockWindowServices services;
        services.clock = &clock;
        services.programs = &programs;
        services.cursors = &cursors;
        services.colours = &colours;
        QElapsedTimer sinceClick;
        services.openExecutionList = [&](ClockWindow& window, const std::string& proposed) {
            QTimer::singleShot(0, [&] {
                listShownAfter = std::max(listShownAfter, sinceClick.nsecsElapsed() / 1e6);
                if (QWidget* list = QApplication::activeModalWidget()) {
                    list->close();
                }
            });
            OpenExecutionListFor(window, proposed);
        };
        ClockWindow window(setup, std::move(services));
        window.Create();
        window.show();
        // The first save of a start writes the whole file; the busy minute comes after it.
        SaveEntryList(window.State(), window.Boxes());
        QApplication::processEvents();
        state.ResumeTiming();

        QElapsedTimer repaint;
        QTimer painter;
        painter.setInterval(10);
        QObject::connect(&painter, &QTimer::timeout, [&] {
            longestRepaintWait = std::max(longestRepaintWait, repaint.nsecsElapsed() / 1e6 - 10);
            repaint.start();
        });
        repaint.start();
        painter.start();
        if (state.range(1) != 0)
            QTimer::singleShot(100, [&] {
                sinceClick.start();
                const QPointF inside(10, 10);
                QCoreApplication::postEvent(
                    &window,
                    new QMouseEvent(QEvent::MouseButtonDblClick, inside, window.mapToGlobal(inside),
                                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            });
        window.Tick();
        while (std::count_if(window.State().Entries.begin(), window.State().Entries.end(),
                             [&](const ScheduleEntry& e) { return e.LastRun == at; }) < due) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        state.PauseTiming();
        painter.stop();
        window.close();
        window.Finish();
        state.ResumeTiming();
    }
    state.counters["longest_repaint_wait_ms"] = longestRepaintWait;
    state.counters["list_shown_after_ms"] = listShownAfter;
}
BENCHMARK(BM_BusyMinuteOnTheIcon)
    ->Args({300, 0})
    ->Args({300, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace klw

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
