#include "dispatch_simulation.h"

#include <gtest/gtest.h>

namespace klw {
namespace {

using namespace testing;

constexpr std::array<bool, 7> kEveryDay = {true, true, true, true, true, true, true};

// Sixteen months from 1 December 2027 with two stretches when the scheduler was not running:
// four days in June 2028 (it comes back at 08:00:00, when the daily entry is due) and two days in
// March 2029 (at second 25). Most first runs lie before the start, so the modes differ from the
// first tick on; the monthly entry's 31st becomes the 2nd after February, the yearly one is due in
// 2029 once 28 February is over.
TEST(DispatchSimulation, RunsOverSixteenMonthsMatchThePrediction) {
    const std::vector<Schedule> schedules = SampleSchedules();
    // Each stretch begins after an hourly run, so no unsaved weekday move is lost at the stop.
    const std::vector<Period> periods = {
        {ToSeconds(2027, 12, 1, 0, 0, 0), ToSeconds(2028, 6, 10, 14, 37, 0)},
        {ToSeconds(2028, 6, 14, 8, 0, 0), ToSeconds(2029, 3, 1, 6, 0, 0)},
        {ToSeconds(2029, 3, 3, 7, 30, 25), ToSeconds(2029, 4, 1, 0, 0, 0)},
    };
    DispatchFixture f(MemoryFileSystemOrTemp());
    const SimulationResult result = Simulate(f, schedules, periods);

    EXPECT_EQ(result.badLogLines, 0);
    std::size_t predictedRuns = 0;
    for (const Schedule& s : schedules) {
        for (const CatchUp mode : {CatchUp::All, CatchUp::Last, CatchUp::None}) {
            const std::string command = s.name + " " + ModeName(mode);
            const std::vector<Fields> predicted = PredictRuns(s, mode, periods);
            const auto found = result.runs.find(command);
            const std::vector<Fields> made =
                found == result.runs.end() ? std::vector<Fields>{} : found->second;
            EXPECT_EQ(made, predicted) << command << ": " << made.size() << " runs made, "
                                       << predicted.size() << " predicted";
            predictedRuns += predicted.size();
        }
    }
    EXPECT_EQ(f.programs.calls.size() + f.boxes.shown.size(), predictedRuns);
    EXPECT_EQ(f.Saves(), static_cast<int>(predictedRuns) + 1);  // and the list's first save
    EXPECT_EQ(f.state.DispatchDepth, 0);
}

// The prediction itself, on hand-checked moments around the yearly entry and the stretches.
TEST(DispatchSimulation, PredictionKeepsTheRulesOfTheModes) {
    const Schedule yearly{"j", Kind::Message, kYears, 1, {2024, 2, 29, 12, 0}, kEveryDay};
    const std::vector<Period> periods = {
        {ToSeconds(2027, 12, 1, 0, 0, 0), ToSeconds(2029, 1, 1, 0, 0, 0)},
        {ToSeconds(2029, 1, 2, 0, 0, 0), ToSeconds(2030, 6, 1, 0, 0, 0)},
    };
    const Fields start{2027, 12, 1, 0, 0};
    const std::vector<Fields> all = {start,
                                     {2027, 12, 1, 0, 0},
                                     {2027, 12, 1, 0, 0},
                                     {2027, 12, 1, 0, 0},
                                     {2028, 2, 29, 12, 0},
                                     {2029, 3, 1, 0, 0},
                                     {2030, 3, 1, 0, 0}};
    EXPECT_EQ(PredictRuns(yearly, CatchUp::All, periods), all);
    const std::vector<Fields> last = {
        start, {2028, 2, 29, 12, 0}, {2029, 3, 1, 0, 0}, {2030, 3, 1, 0, 0}};
    EXPECT_EQ(PredictRuns(yearly, CatchUp::Last, periods), last);
    const std::vector<Fields> none = {{2028, 2, 29, 12, 0}, {2029, 3, 1, 0, 0}, {2030, 3, 1, 0, 0}};
    EXPECT_EQ(PredictRuns(yearly, CatchUp::None, periods), none);
}

}  // namespace
}  // namespace klw
