// How long the start-up catch-up takes for entries that are years behind.
#include <benchmark/benchmark.h>

#include "schedule_entry.h"

namespace {

klw::ScheduleEntry BehindBy(int years, int unit, int count) {
    klw::ScheduleEntry e;
    e.IsProgram = true;
    e.CatchUpNone = true;
    e.IntervalUnit = static_cast<std::int16_t>(unit);
    e.IntervalCount = static_cast<std::int16_t>(count);
    e.FirstRun = klw::DateTime(1, 1, 2026 - years, 0, 0, 0);
    e.NextRun = e.FirstRun;
    return e;
}

void BM_SkipPastMinutes(benchmark::State& state) {
    const klw::DateTime now(22, 12, 2026, 12, 30, 15);
    for (auto _ : state) {
        klw::ScheduleEntry e = BehindBy(static_cast<int>(state.range(0)), klw::kMinutes, 1);
        e.SkipPast(now);
        benchmark::DoNotOptimize(e.NextRun);
    }
}
BENCHMARK(BM_SkipPastMinutes)->Arg(1)->Arg(10)->Arg(30);

void BM_SkipPastMonths(benchmark::State& state) {
    const klw::DateTime now(22, 12, 2026, 12, 30, 15);
    for (auto _ : state) {
        klw::ScheduleEntry e = BehindBy(static_cast<int>(state.range(0)), klw::kMonths, 1);
        e.SkipPast(now);
        benchmark::DoNotOptimize(e.NextRun);
    }
}
BENCHMARK(BM_SkipPastMonths)->Arg(10)->Arg(30);

// Fields out of their ranges take the step-by-step way until the step limit.
void BM_SkipPastOddFields(benchmark::State& state) {
    const klw::DateTime now(22, 12, 2026, 12, 30, 15);
    for (auto _ : state) {
        klw::ScheduleEntry e = BehindBy(10, klw::kMinutes, 1);
        e.NextRun.Day = -3;
        e.SkipPast(now);
        benchmark::DoNotOptimize(e.NextRun);
    }
}
BENCHMARK(BM_SkipPastOddFields);

}  // namespace

BENCHMARK_MAIN();
