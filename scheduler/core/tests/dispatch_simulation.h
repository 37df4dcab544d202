#pragma once

#include <array>
#include <chrono>
#include <compare>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dispatcher_fixture.h"

namespace klw::testing {

// A long run of the dispatcher on a simulated clock, and what the schedule rules predict for
// it, worked out on std::chrono's calendar instead of DateTime.

using Seconds = std::chrono::sys_seconds;

// A moment as fields, compared field by field; it may be a day that does not exist
// (29 February of a common year), as a yearly entry's next run can be.
struct Fields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    auto operator<=>(const Fields&) const = default;
};

Fields FieldsOf(Seconds t);
Seconds ToSeconds(int year, int month, int day, int hour, int minute, int second);

struct Schedule {
    std::string name;
    Kind kind;
    int unit;
    int count;
    Fields first;
    std::array<bool, 7> weekdays;  // Mo ... So
};

// Daily, on workdays, hourly, monthly on the 31st, yearly on 29 February and every 90 minutes.
// Most first runs lie before 1 December 2027, so the modes differ from a start then on; the
// monthly entry's 31st becomes the 2nd after February 2028, and the yearly one is due in 2029
// once 28 February is over.
std::vector<Schedule> SampleSchedules();

// The scheduler runs from begin to end (ticks at every second of [begin, end)).
struct Period {
    Seconds begin;
    Seconds end;
};

// The tick moments at which an entry of the schedule in that mode runs.
std::vector<Fields> PredictRuns(const Schedule& schedule, CatchUp mode,
                                const std::vector<Period>& periods);

struct SimulationResult {
    std::map<std::string, std::vector<Fields>> runs;  // by command, from the run log
    long ticks = 0;                                   // RunDueEntries calls made
    int badLogLines = 0;                              // lines whose weekday or layout is wrong
};

// One entry per schedule and mode, commands "<name> <mode>". At each period's start the list is
// loaded from the list file the dispatcher saved, as at a program start. Ticks come every second
// while anything is due; idle minutes are skipped.
SimulationResult Simulate(DispatchFixture& fixture, const std::vector<Schedule>& schedules,
                          const std::vector<Period>& periods);

std::string ModeName(CatchUp mode);

}  // namespace klw::testing
