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

// Fields out of their ranges, as only a damaged or hand-made list file holds them: a first run
// on 31 April, a negative day, month 0 (days pile up until the day field wraps), a year far back,
// and a count so large that every step is taken singly.
void BM_SkipPastOddFields(benchmark::State& state) {
    struct Odd {
        int unit;
        int count;
        klw::DateTime next;
    };
    static const Odd kOdd[] = {
        {klw::kMinutes, 1, klw::DateTime(31, 4, 2016, 8, 0, 0)},
        {klw::kMinutes, 1, klw::DateTime(-3, 1, 2016, 0, 0, 0)},
        {klw::kMinutes, 1, klw::DateTime(1, 0, 2016, 0, 0, 0)},
        {klw::kHours, 1, klw::DateTime(1, 1, 2016, -32000, 0, 0)},
        {klw::kDays, 1, klw::DateTime(1, 1, -32768, 0, 0, 0)},
        {klw::kDays, 32000, klw::DateTime(1, 1, -32768, 0, 0, 0)},
        {klw::kMonths, 1, klw::DateTime(31, -32768, 2016, 0, 0, 0)},
    };
    const Odd& odd = kOdd[state.range(0)];
    const klw::DateTime now(22, 12, 2026, 12, 30, 15);
    for (auto _ : state) {
        klw::ScheduleEntry e = BehindBy(10, odd.unit, odd.count);
        e.NextRun = odd.next;
        e.SkipPast(now);
        benchmark::DoNotOptimize(e.NextRun);
    }
}
BENCHMARK(BM_SkipPastOddFields)->DenseRange(0, 6);

}  // namespace

BENCHMARK_MAIN();
