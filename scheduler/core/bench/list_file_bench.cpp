// How long the start takes to load a full list file (16380 entries) of entries far behind, with
// catch-up "keine", in the editor's ranges and with fields out of them; and what a save costs.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "list_file.h"

namespace {

namespace fs = std::filesystem;

// Entries years behind: one-minute steps, with every fourth of them holding fields a damaged
// or hand-made file may hold (a 31 April, a negative day, month 0, hour 99).
klw::EntryList FullList(bool oddFields) {
    klw::EntryList list;
    for (int i = 0; list.Count() < klw::EntryList::kMaxCapacity; ++i) {
        klw::ScheduleEntry e;
        e.Description = "Eintrag " + std::to_string(i);
        e.Command = "/usr/bin/true " + std::to_string(i);
        e.Weekdays.fill(true);
        e.CatchUpNone = true;
        e.IsProgram = true;
        e.IntervalUnit = static_cast<std::int16_t>(1 + i % 5);
        e.IntervalCount = static_cast<std::int16_t>(1 + i % 7);
        e.FirstRun = klw::DateTime(1 + i % 28, 1 + i % 12, 1990 + i % 30, i % 24, i % 60, 0);
        if (oddFields) {
            switch (i % 4) {
                case 0:
                    e.FirstRun = klw::DateTime(31, 4, 2016, 8, 0, 0);
                    break;
                case 1:
                    e.FirstRun.Day = static_cast<std::int16_t>(-(i % 3000));
                    break;
                case 2:
                    e.FirstRun.Month = 0;
                    break;
                default:
                    e.FirstRun.Hour = 99;
                    break;
            }
        }
        e.NextRun = e.FirstRun;
        list.Append(e);
    }
    return list;
}

std::string WriteListFile(const klw::EntryList& list) {
    static const std::string dir = [] {
        std::string pattern = (fs::temp_directory_path() / "klw-bench-XXXXXX").string();
        return std::string(::mkdtemp(pattern.data()));
    }();
    const std::string path = dir + "/KLOCKWRD.DAT";
    const auto bytes = klw::EncodeEntryList(list);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    return path;
}

void BM_LoadFullList(benchmark::State& state) {
    const std::string path = WriteListFile(FullList(state.range(0) != 0));
    const klw::DateTime now(22, 12, 2026, 12, 30, 15);
    for (auto _ : state) {
        klw::EntryList list = klw::LoadEntryList(path, now);
        benchmark::DoNotOptimize(list);
    }
    state.SetLabel(state.range(0) != 0 ? "fields out of range" : "editor's ranges");
}
BENCHMARK(BM_LoadFullList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
