#include "schedule_entry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>

namespace klw {
namespace {

EntryFlags Flags(bool catchUpAll, bool catchUpLast, bool catchUpNone) {
    EntryFlags f;
    f.Weekdays.fill(true);
    f.CatchUpAll = catchUpAll;
    f.CatchUpLast = catchUpLast;
    f.CatchUpNone = catchUpNone;
    f.IsProgram = true;
    return f;
}

ScheduleEntry Entry(int unit, int count, const DateTime& first) {
    ScheduleEntry e;
    e.IsProgram = true;
    e.CatchUpAll = true;
    e.IntervalUnit = static_cast<std::int16_t>(unit);
    e.IntervalCount = static_cast<std::int16_t>(count);
    e.FirstRun = first;
    e.NextRun = first;
    return e;
}

TEST(ScheduleEntryConstruct, WithoutCatchUpMovesPastTheMomentOfCreation) {
    struct {
        DateTime now;
        DateTime expected;
    } const cases[] = {
        {DateTime(6, 5, 1996, 10, 15, 30), DateTime(7, 5, 1996, 8, 0, 0)},
        {DateTime(6, 5, 1996, 8, 0, 0), DateTime(6, 5, 1996, 8, 0, 0)},
        {DateTime(6, 5, 1996, 8, 0, 30), DateTime(7, 5, 1996, 8, 0, 0)},
        {DateTime(30, 4, 1996, 8, 0, 0), DateTime(1, 5, 1996, 8, 0, 0)},
    };
    for (const auto& c : cases) {
        const ScheduleEntry e = ScheduleEntry::Construct(
            "Daily", "C:\\TOOL.EXE", 8, 0, 1, 5, 1996, Flags(false, false, true), 1, kDays, c.now);
        EXPECT_EQ(e.NextRun, c.expected) << c.now.DateText() << " " << c.now.TimeText();
        EXPECT_EQ(e.FirstRun, DateTime(1, 5, 1996, 8, 0, 0));
        EXPECT_TRUE(e.LastRun.IsZero());
    }
}

TEST(ScheduleEntryConstruct, OtherModesAndOnceKeepTheFirstRun) {
    const DateTime now(6, 5, 1996, 10, 15, 30);
    const ScheduleEntry last = ScheduleEntry::Construct("a", "b", 8, 0, 1, 5, 1996,
                                                        Flags(false, true, false), 1, kDays, now);
    EXPECT_EQ(last.NextRun, DateTime(1, 5, 1996, 8, 0, 0));
    const ScheduleEntry once = ScheduleEntry::Construct("a", "b", 8, 0, 1, 5, 1996,
                                                        Flags(false, false, true), 1, kOnce, now);
    EXPECT_EQ(once.NextRun, DateTime(1, 5, 1996, 8, 0, 0));
}

TEST(ScheduleEntryConstruct, CutsTextsToEightyCharacters) {
    const ScheduleEntry e =
        ScheduleEntry::Construct(std::string(100, 'd'), std::string(90, 'c'), 0, 0, 1, 1, 1996,
                                 Flags(true, false, false), 1, kDays, DateTime());
    EXPECT_EQ(e.Description, std::string(80, 'd'));
    EXPECT_EQ(e.Command, std::string(80, 'c'));
}

TEST(ScheduleEntryAdvance, MovesByOneInterval) {
    struct {
        int unit;
        int count;
        DateTime from;
        DateTime to;
    } const cases[] = {
        {kMinutes, 90, DateTime(31, 12, 1996, 23, 0, 0), DateTime(1, 1, 1997, 0, 30, 0)},
        {kMonths, 13, DateTime(15, 12, 1996, 0, 0, 0), DateTime(15, 1, 1998, 0, 0, 0)},
        {kMonths, 1, DateTime(31, 1, 1997, 9, 0, 0), DateTime(3, 3, 1997, 9, 0, 0)},
        {kYears, 1, DateTime(29, 2, 1996, 9, 0, 0), DateTime(29, 2, 1997, 9, 0, 0)},
        {kHours, 25, DateTime(1, 3, 1996, 0, 0, 0), DateTime(2, 3, 1996, 1, 0, 0)},
        {6, 1, DateTime(1, 3, 1996, 0, 0, 0), DateTime(1, 3, 1996, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        ScheduleEntry e = Entry(c.unit, c.count, c.from);
        e.Advance();
        EXPECT_EQ(e.NextRun, c.to) << "unit " << c.unit << " count " << c.count;
    }
}

TEST(ScheduleEntryAdvance, OnceEndsWithTheZeroMoment) {
    ScheduleEntry e = Entry(kOnce, 1, DateTime(1, 1, 1996, 0, 0, 0));
    e.Advance();
    EXPECT_TRUE(e.NextRun.IsZero());
    e.Advance();
    EXPECT_TRUE(e.NextRun.IsZero());
}

// The first moment of the schedule not before `moment`, by counting whole steps from the first
// run in plain minutes of the calendar.
TEST(ScheduleEntrySkipPast, AgreesWithStepByStepCounting) {
    struct {
        int unit;
        int count;
        DateTime first;
        DateTime moment;
        DateTime expected;
    } const cases[] = {
        // 10:15:30 is past 10:15, so the next one-minute step is 10:16.
        {kMinutes, 1, DateTime(1, 1, 1990, 0, 0, 0), DateTime(6, 5, 1996, 10, 15, 30),
         DateTime(6, 5, 1996, 10, 16, 0)},
        {kMinutes, 1, DateTime(1, 1, 1990, 0, 0, 0), DateTime(6, 5, 1996, 10, 15, 0),
         DateTime(6, 5, 1996, 10, 15, 0)},
        // 90-minute steps from midnight: 1 Jan 1996 is 2191 days on, so 35056 steps land on it.
        {kMinutes, 90, DateTime(1, 1, 1990, 0, 0, 0), DateTime(1, 1, 1996, 0, 0, 1),
         DateTime(1, 1, 1996, 1, 30, 0)},
        {kHours, 5, DateTime(1, 1, 1996, 0, 0, 0), DateTime(2, 1, 1996, 0, 0, 0),
         DateTime(2, 1, 1996, 1, 0, 0)},
        {kDays, 7, DateTime(1, 1, 1996, 8, 0, 0), DateTime(1, 3, 1996, 9, 0, 0),
         DateTime(4, 3, 1996, 8, 0, 0)},
        {kMonths, 1, DateTime(31, 1, 1997, 9, 0, 0), DateTime(10, 3, 1997, 0, 0, 0),
         DateTime(3, 4, 1997, 9, 0, 0)},
        {kYears, 1, DateTime(29, 2, 1996, 9, 0, 0), DateTime(1, 3, 1996, 0, 0, 0),
         DateTime(29, 2, 1997, 9, 0, 0)},
        // Far behind with one-minute steps: taken without a million single steps.
        {kMinutes, 1, DateTime(1, 1, 100, 0, 0, 0), DateTime(22, 12, 2026, 12, 0, 5),
         DateTime(22, 12, 2026, 12, 1, 0)},
        // A first run on 31 February is normalised by the first step.
        {kDays, 1, DateTime(31, 2, 1997, 6, 0, 0), DateTime(10, 3, 1997, 0, 0, 0),
         DateTime(10, 3, 1997, 6, 0, 0)},
        // Impossible first dates years behind: 31 April 2020 is 1 May once normalised, 31 and
        // 30 February 3 and 1 March; the steps count on from there.
        {kMinutes, 1, DateTime(31, 4, 2020, 8, 0, 0), DateTime(22, 12, 2026, 12, 30, 15),
         DateTime(22, 12, 2026, 12, 31, 0)},
        {kMinutes, 15, DateTime(31, 2, 2021, 8, 0, 0), DateTime(22, 12, 2026, 12, 30, 15),
         DateTime(22, 12, 2026, 12, 45, 0)},
        {kMinutes, 30, DateTime(30, 2, 2024, 0, 0, 0), DateTime(22, 12, 2026, 12, 30, 15),
         DateTime(22, 12, 2026, 13, 0, 0)},
        {kHours, 1, DateTime(31, 4, 2020, 8, 0, 0), DateTime(22, 12, 2026, 12, 30, 15),
         DateTime(22, 12, 2026, 13, 0, 0)},
        {kDays, 1, DateTime(31, 2, 1997, 6, 0, 0), DateTime(22, 12, 2026, 12, 30, 15),
         DateTime(23, 12, 2026, 6, 0, 0)},
    };
    for (const auto& c : cases) {
        ScheduleEntry e = Entry(c.unit, c.count, c.first);
        e.SkipPast(c.moment);
        EXPECT_EQ(e.NextRun, c.expected) << "unit " << c.unit << " gives " << e.NextRun.DateText()
                                         << " " << e.NextRun.TimeText();
    }
}

TEST(ScheduleEntrySkipPast, SkipThroughAlsoPassesAnEqualMoment) {
    ScheduleEntry e = Entry(kDays, 1, DateTime(1, 5, 1996, 8, 0, 0));
    e.SkipThrough(DateTime(6, 5, 1996, 8, 0, 0));
    EXPECT_EQ(e.NextRun, DateTime(7, 5, 1996, 8, 0, 0));
    e.SkipPast(DateTime(7, 5, 1996, 8, 0, 0));
    EXPECT_EQ(e.NextRun, DateTime(7, 5, 1996, 8, 0, 0));
}

TEST(ScheduleEntrySkipPast, EndsForValuesTheEditorNeverMakes) {
    const DateTime now(22, 12, 2026, 12, 0, 0);
    struct {
        int unit;
        int count;
        DateTime first;
    } const cases[] = {
        {kMinutes, 0, DateTime(1, 1, 1996, 0, 0, 0)},
        {kDays, -3, DateTime(1, 1, 1996, 0, 0, 0)},
        {9, 1, DateTime(1, 1, 1996, 0, 0, 0)},
        {-1, 1, DateTime(1, 1, 1996, 0, 0, 0)},
        {kYears, 32767, DateTime(1, 1, 1996, 0, 0, 0)},
        {kMinutes, 1, DateTime(-20, 77, -5, -3, 99, 0)},
        {kMonths, 1, DateTime(1, 0, 1996, 0, 0, 0)},
        {kYears, 1, DateTime(1, 1, -32768, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        ScheduleEntry e = Entry(c.unit, c.count, c.first);
        e.SkipPast(now);
        e.SkipThrough(now);
        EXPECT_GE(Compare(e.NextRun, c.first), 0) << "unit " << c.unit << " count " << c.count;
    }
    ScheduleEntry once = Entry(kOnce, 1, DateTime(1, 1, 1996, 0, 0, 0));
    once.SkipPast(now);
    EXPECT_EQ(once.NextRun, DateTime(1, 1, 1996, 0, 0, 0));
}

// A first run on a day its month does not have, without catch-up: construction moves it past the
// moment, counting from the day the first step carries it to (31 April: 1 May).
TEST(ScheduleEntryConstruct, ImpossibleFirstDateEndsAfterTheMoment) {
    const ScheduleEntry made =
        ScheduleEntry::Construct("a", "b", 8, 0, 31, 4, 2020, Flags(false, false, true), 1,
                                 kMinutes, DateTime(22, 12, 2026, 12, 30, 15));
    EXPECT_EQ(made.NextRun, DateTime(22, 12, 2026, 12, 31, 0));
}

// The plain rule the skips keep: step while the next run is earlier than the moment (with
// `limit` 1: not later), and stop at a step that does not move it later, which is undone.
// Nothing else: no jump, no cap but the test's own budget.
std::optional<DateTime> StepByStep(ScheduleEntry e, const DateTime& moment, int limit) {
    if (e.IntervalUnit == kOnce) {
        return e.NextRun;
    }
    constexpr long kBudget = 3'000'000;
    for (long steps = 0; Compare(e.NextRun, moment) < limit; ++steps) {
        if (steps == kBudget) {
            return std::nullopt;
        }
        const DateTime before = e.NextRun;
        e.Advance();
        if (Compare(e.NextRun, before) <= 0) {
            return before;
        }
    }
    return e.NextRun;
}

// Random entries as a list file can hold them: any unit and count, next runs far behind in
// steps of their own size, and fields out of their ranges (days a month does not have, day 0,
// month 0 or 14, hour 30, minute -7, second 75, years far back). How far behind is chosen so
// that the plain loop stays within its budget.
class EntryGenerator {
  public:
    explicit EntryGenerator(unsigned seed) : rng_(seed) {}

    DateTime Moment() {
        const int year = Pick(1990, 2099);
        const int month = Pick(1, 12);
        return DateTime(Pick(1, DaysInMonth(month, year)), month, year, Pick(0, 23), Pick(0, 59),
                        Chance(2) ? 0 : Pick(0, 59));
    }

    ScheduleEntry Entry(const DateTime& moment) {
        ScheduleEntry e;
        e.IsProgram = true;
        e.CatchUpNone = true;
        static constexpr int kUnits[] = {kMinutes, kMinutes, kMinutes, kHours, kHours, kDays, kDays,
                                         kMonths,  kMonths,  kYears,   kOnce,  6,      -1};
        e.IntervalUnit = static_cast<std::int16_t>(kUnits[Pick(0, std::size(kUnits) - 1)]);
        const int kind = Pick(0, 9);
        e.IntervalCount = static_cast<std::int16_t>(kind < 6   ? Pick(1, 999)
                                                    : kind < 8 ? Pick(1000, 32767)
                                                    : kind < 9 ? Pick(32700, 32767)
                                                               : Pick(-3, 0));
        // Minutes one step covers, and how far behind the plain loop can follow.
        static constexpr double kUnitMinutes[] = {0, 1, 60, 1440, 43830, 525960};
        const bool known = e.IntervalUnit >= kMinutes && e.IntervalUnit <= kYears;
        const double step =
            known && e.IntervalCount > 0 ? e.IntervalCount * kUnitMinutes[e.IntervalUnit] : 1e12;
        const double reach = 20000 * step;  // minutes behind

        DateTime t = moment;
        t.Second = 0;
        const double behind = std::exp(std::uniform_real_distribution<>(0, std::log(reach))(rng_));
        t.Year = static_cast<std::int16_t>(
            std::max(-32768.0, moment.Year - std::floor(behind / 525960)));
        if (behind < 525960 * 2 && Chance(2)) {
            t = moment;  // close by: the fields below the year moved back a little
            t.Month = static_cast<std::int16_t>(Pick(1, moment.Month));
        } else {
            t.Month = static_cast<std::int16_t>(Pick(1, 12));
        }
        t.Day = static_cast<std::int16_t>(Pick(1, 31));  // 29..31 in short months too
        t.Hour = static_cast<std::int16_t>(Pick(0, 23));
        t.Minute = static_cast<std::int16_t>(Pick(0, 59));
        if (Chance(10)) {
            t.Second = static_cast<std::int16_t>(Pick(1, 59));
        }
        const int odd = Pick(0, 9);
        for (int i = 0; i < (odd < 4 ? 0 : odd < 8 ? 1 : 2); ++i) {
            MakeOdd(t, step, reach);
        }
        e.FirstRun = t;
        e.NextRun = t;
        return e;
    }

  private:
    int Pick(int low, int high) { return std::uniform_int_distribution<>(low, high)(rng_); }
    bool Chance(int oneIn) { return Pick(1, oneIn) == 1; }
    // A negative value whose climb to 0 the plain loop can follow, at most `fieldMinutes` a unit.
    int Below(double reach, double fieldMinutes) {
        return -Pick(1, static_cast<int>(std::min(32768.0, reach / fieldMinutes)));
    }

    void MakeOdd(DateTime& t, double step, double reach) {
        switch (Pick(0, 9)) {
            case 0:
                t.Day = static_cast<std::int16_t>(Chance(2) ? 0 : Below(reach, 1440));
                break;
            case 1:
                t.Day = static_cast<std::int16_t>(Pick(32, 32767));
                break;
            case 2:
                // Without a month in 1..12 days are never carried into months: only a step of a
                // day or more lets the loop follow the days up to their limit.
                if (step >= 1440) {
                    t.Month = static_cast<std::int16_t>(Chance(2) ? 0 : -Pick(1, 32768));
                }
                break;
            case 3:
                t.Month = static_cast<std::int16_t>(Pick(13, 32767));
                break;
            case 4:
                t.Hour = static_cast<std::int16_t>(Chance(2) ? Pick(24, 32767) : Below(reach, 60));
                break;
            case 5:
                t.Minute = static_cast<std::int16_t>(Chance(2) ? Pick(60, 32767) : Below(reach, 1));
                break;
            case 6:
                t.Second = static_cast<std::int16_t>(Chance(2) ? Pick(60, 32767) : -Pick(1, 32768));
                break;
            case 7:
                t.Year = static_cast<std::int16_t>(
                    Pick(static_cast<int>(std::max(-32768.0, t.Year - std::floor(reach / 525960))),
                         32767));
                break;
            default:
                t.Day = static_cast<std::int16_t>(Pick(29, 31));
                t.Month = static_cast<std::int16_t>(Chance(2) ? 2 : 4);
                break;
        }
    }

    std::mt19937 rng_;
};

TEST(ScheduleEntrySkipPast, AgreesWithThePlainStepLoopForAnyEntry) {
    EntryGenerator generate(20261222);
    int compared = 0;
    for (int round = 0; round < 6000; ++round) {
        const DateTime moment = generate.Moment();
        const ScheduleEntry entry = generate.Entry(moment);
        for (const int limit : {0, 1}) {
            const DateTime& n = entry.NextRun;
            const std::string what =
                "round " + std::to_string(round) + " limit " + std::to_string(limit) + ": unit " +
                std::to_string(entry.IntervalUnit) + " count " +
                std::to_string(entry.IntervalCount) + " from " + std::to_string(n.Day) + "." +
                std::to_string(n.Month) + "." + std::to_string(n.Year) + " " +
                std::to_string(n.Hour) + ":" + std::to_string(n.Minute) + ":" +
                std::to_string(n.Second) + " to " + moment.DateText() + " " + moment.TimeText();
            const std::optional<DateTime> expected = StepByStep(entry, moment, limit);
            ASSERT_TRUE(expected.has_value()) << what << ": beyond the test's budget";
            ScheduleEntry e = entry;
            if (limit == 0) {
                e.SkipPast(moment);
            } else {
                e.SkipThrough(moment);
            }
            ASSERT_EQ(e.NextRun, *expected) << what;
            // Where it stopped: at or after the moment, or where a step cannot move on.
            if (entry.IntervalUnit != kOnce && Compare(e.NextRun, moment) < limit) {
                ScheduleEntry next = e;
                next.Advance();
                EXPECT_LE(Compare(next.NextRun, e.NextRun), 0) << "round " << round;
            }
            ++compared;
        }
    }
    EXPECT_EQ(compared, 12000);
}

TEST(ScheduleEntryWeekday, FlagsStartOnMondayDaysOfWeekOnSunday) {
    ScheduleEntry e;
    e.Weekdays[kSo] = true;
    e.Weekdays[kMi] = true;
    EXPECT_TRUE(e.RunsOnWeekday(0));
    EXPECT_TRUE(e.RunsOnWeekday(3));
    EXPECT_FALSE(e.RunsOnWeekday(1));
    EXPECT_FALSE(e.RunsOnWeekday(6));
    EXPECT_FALSE(e.RunsOnWeekday(7));
}

TEST(ScheduleEntryUnitName, NamesTheSixUnits) {
    const char* names[] = {"einmalig", "Minuten", "Stunden", "Tage", "Monate", "Jahre"};
    for (int unit = 0; unit < 6; ++unit) {
        EXPECT_EQ(UnitName(unit), names[unit]);
    }
    EXPECT_FALSE(UnitName(6).has_value());
    EXPECT_FALSE(UnitName(-1).has_value());
}

}  // namespace
}  // namespace klw
