#include "schedule_entry.h"

#include <gtest/gtest.h>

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
