// What a busy minute costs: a full list (16380 entries) of which many are due in the same
// minute. A run's save writes its entry's record in place behind a synced journal record; the
// first save of a start writes the whole list (3.6 MB). The list file lies in the temporary
// directory, on the disk, as a user's would.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

#include "dispatcher_fixture.h"
#include "list_file.h"
#include "list_save.h"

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

// Bytes this process has sent to the storage layer so far (Linux task I/O accounting).
double BytesToStorage() {
    std::ifstream io("/proc/self/io");
    std::string name;
    double value = 0;
    while (io >> name >> value) {
        if (name == "write_bytes:") {
            return value;
        }
    }
    return 0;
}

// 300 entries of a full list due in one minute, run as the program runs them: the list was
// saved before (as after the start), the tick runs in slices of 20 ms and hands back to the
// event loop between them. Counters: MB sent to the disk for the 300 runs, the longest slice
// (how long an event such as the icon's repaint or a double click waits at most), runs.
void BM_BusyMinuteOfAFullList(benchmark::State& state) {
    const int due = static_cast<int>(state.range(0));
    const DateTime at(6, 5, 1996, 12, 30, 0);
    const EntryList list = FullListWithDue(due, at);
    double written = 0;
    double longestSlice = 0;
    std::size_t runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DispatchFixture f;
        f.state.Settings.KeepRunLog = 0;
        f.state.SliceBudget = std::chrono::milliseconds(20);
        f.state.Entries = list;
        SaveEntryList(f.state, f.boxes);
        f.clock.now = at;
        f.clock.weekday = 1;
        const double before = BytesToStorage();
        state.ResumeTiming();
        for (Dispatch d = Dispatch::Paused; d == Dispatch::Paused;) {
            const auto start = std::chrono::steady_clock::now();
            d = RunTick(f.state);
            const std::chrono::duration<double, std::milli> slice =
                std::chrono::steady_clock::now() - start;
            longestSlice = std::max(longestSlice, slice.count());
        }
        state.PauseTiming();
        f.state.ListFile.Sync();
        written += BytesToStorage() - before;
        runs = f.programs.calls.size();
        state.ResumeTiming();
    }
    state.counters["MB_written"] = written / 1e6 / static_cast<double>(state.iterations());
    state.counters["longest_slice_ms"] = longestSlice;
    state.counters["runs"] = static_cast<double>(runs);
}
BENCHMARK(BM_BusyMinuteOfAFullList)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime();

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
