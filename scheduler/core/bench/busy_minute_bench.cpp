// What a busy minute costs: a full list (16380 entries) of which many are due in the same
// minute. Every run saves the whole list (3.6 MB) and waits until it is on the disk, so the runs
// of one tick hold the clock for as long as their saves take. The list file lies in the
// temporary directory, on the disk, as a user's would.
#include <benchmark/benchmark.h>

#include "dispatcher_fixture.h"
#include "list_file.h"

namespace {

using namespace klw;
using namespace klw::testing;

EntryList FullListWithDue(int due, const DateTime& at) {
    EntryList list;
    for (int i = 0; list.Count() < EntryList::kMaxCapacity; ++i) {
        // The others are due a day later.
        DateTime next = at;
        if (i >= due) {
            next.AddDays(1);
        }
        ScheduleEntry e = MakeEntry("/usr/bin/true " + std::to_string(i), Kind::Program,
                                    CatchUp::Last, kDays, 1, next);
        list.Append(e);
    }
    return list;
}

void BM_BusyMinute(benchmark::State& state) {
    const int due = static_cast<int>(state.range(0));
    const DateTime at(6, 5, 1996, 12, 30, 0);
    const EntryList list = FullListWithDue(due, at);
    DispatchFixture f;
    f.state.Settings.KeepRunLog = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.state.Entries = list;
        f.programs.calls.clear();
        state.ResumeTiming();
        f.Tick(1, at);
    }
    state.counters["runs"] = static_cast<double>(f.programs.calls.size());
    // Seconds per run, shown in milliseconds by the unit-less counter: the tick's time over its
    // runs.
    state.counters["s_per_run"] =
        benchmark::Counter(static_cast<double>(due), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_BusyMinute)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One save of the full list, and the part of it that is only building the bytes.
void BM_SaveFullList(benchmark::State& state) {
    const EntryList list = FullListWithDue(0, DateTime(6, 5, 1996, 12, 30, 0));
    DispatchFixture f;
    for (auto _ : state) {
        SaveEntryList(list, f.state.ListFilePath, f.boxes, f.cursors);
    }
}
BENCHMARK(BM_SaveFullList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeFullList(benchmark::State& state) {
    const EntryList list = FullListWithDue(0, DateTime(6, 5, 1996, 12, 30, 0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(EncodeEntryList(list));
    }
}
BENCHMARK(BM_EncodeFullList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
