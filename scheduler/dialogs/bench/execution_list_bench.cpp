// How long the execution list takes to open (fill its sorted list and show) for lists of
// 100, 1000 and the largest possible number of entries.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>
#include <string>

#include "execution_list_dialog.h"
#include "sample_services.h"

namespace klw {
namespace {

void OpenExecutionListWithEntries(benchmark::State& state) {
    sample::SilentBoxes boxes;
    sample::StillCursor cursors;
    sample::StoppedClock clock;
    sample::NoPrograms programs;
    EntryList entries;
    const DateTime now = clock.Now(false).moment;
    for (int i = 0; i < state.range(0); ++i) {
        // Descriptions in no sorted order, as a list grown over time has them.
        const std::string description = "Eintrag " + std::to_string((i * 7919) % 100003);
        entries.Append(EntryFromForm(
            [&] {
                EntryForm form = NewEntryForm(now, "xclock");
                form.Description = description;
                return form;
            }(),
            now));
    }
    SchedulerState scheduler(Platform{clock, boxes, cursors, programs});
    scheduler.Entries = std::move(entries);
    scheduler.ListFilePath = "/nonexistent/KLOCKWRD.DAT";
    const ExecutionListSetup setup{scheduler};
    for (auto _ : state) {
        bool changed = false;
        ExecutionListDialog dialog(nullptr, setup, {}, changed);
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.reject(); });
        benchmark::DoNotOptimize(dialog.Run());
    }
}
BENCHMARK(OpenExecutionListWithEntries)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(EntryList::kMaxCapacity)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace klw

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
