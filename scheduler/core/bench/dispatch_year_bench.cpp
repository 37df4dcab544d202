// How long the dispatcher takes for a simulated year: the six sample schedules in each catch-up
// mode, logging on, the list saved after every run, ticks every second while anything is due.
#include <benchmark/benchmark.h>

#include "dispatch_simulation.h"

namespace {

using namespace klw::testing;

void BM_SimulatedYear(benchmark::State& state) {
    const std::vector<Schedule> schedules = SampleSchedules();
    const std::vector<Period> year = {
        {ToSeconds(2028, 1, 1, 0, 0, 0), ToSeconds(2029, 1, 1, 0, 0, 0)}};
    long ticks = 0;
    std::size_t runs = 0;
    for (auto _ : state) {
        DispatchFixture f(MemoryFileSystemOrTemp());
        const SimulationResult result = Simulate(f, schedules, year);
        ticks = result.ticks;
        runs = f.programs.calls.size() + f.boxes.shown.size();
    }
    state.counters["ticks"] = static_cast<double>(ticks);
    state.counters["runs"] = static_cast<double>(runs);
}
BENCHMARK(BM_SimulatedYear)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
