/*
 * Pins down the date arithmetic, day numbers, ordering, weekdays and German texts of DateTime,
 * mostly through tables of inputs and expected results. The calendar behind them makes every
 * fourth year a leap year, 2100 included, so it matches the Gregorian one only between those
 * exceptions. A date that does not exist, such as 29 February 1997, is a legal stored value in
 * several cases.
 */
#include "date_time.h"

#include <algorithm>
#include <ctime>

#include <gtest/gtest.h>

namespace klw {
namespace {

DateTime D(int day, int month, int year, int hour = 0, int minute = 0) {
    return DateTime(day, month, year, hour, minute, 0);
}

// Names the method to call, so that calls to five different methods fit in one table.
enum class Op { Minutes, Hours, Days, Months, Years };

struct AddCase {
    DateTime start;
    Op op;
    int n;
    DateTime expected;
};

// Months are added first and the surplus days carried afterwards: 31 January 1997 plus one month
// is 31 February, which has 28 days, so 3 March. Adding years carries nothing, so 29 February 1996
// becomes 29 February 1997. In the last row day 1 + 999 = 1000; less 366 and 365 that is day 269
// of 1998, 26 September.
TEST(DateTimeArithmetic, CarriesUpwardWithTheSimpleCalendar) {
    const AddCase cases[] = {
        {D(31, 1, 1997), Op::Months, 1, D(3, 3, 1997)},
        {D(31, 1, 1996), Op::Months, 1, D(2, 3, 1996)},
        {D(30, 11, 1996), Op::Months, 3, D(2, 3, 1997)},
        {D(31, 12, 1999, 23, 59), Op::Minutes, 1, D(1, 1, 2000, 0, 0)},
        {D(29, 2, 1996), Op::Years, 1, D(29, 2, 1997)},
        {D(28, 2, 2100), Op::Days, 1, D(29, 2, 2100)},
        {D(31, 12, 1996, 23, 0), Op::Minutes, 90, D(1, 1, 1997, 0, 30)},
        {D(15, 12, 1996), Op::Months, 13, D(15, 1, 1998)},
        {D(31, 12, 1996), Op::Months, 1, D(31, 1, 1997)},
        {D(1, 1, 1996, 20), Op::Hours, 30, D(3, 1, 1996, 2)},
        {D(1, 1, 1996), Op::Days, 999, D(26, 9, 1998)},
    };
    for (const AddCase& c : cases) {
        DateTime t = c.start;
        switch (c.op) {
            case Op::Minutes:
                t.AddMinutes(c.n);
                break;
            case Op::Hours:
                t.AddHours(c.n);
                break;
            case Op::Days:
                t.AddDays(c.n);
                break;
            case Op::Months:
                t.AddMonths(c.n);
                break;
            case Op::Years:
                t.AddYears(c.n);
                break;
        }
        EXPECT_EQ(t, c.expected) << c.start.DateText() << " " << c.start.TimeText() << " + " << c.n
                                 << " gives " << t.DateText() << " " << t.TimeText();
    }
}

TEST(DateTimeArithmetic, NormalizeLeavesNegativeAndOddFieldsAlone) {
    DateTime t(-5, 13, 1996, -1, -30, 0);  // month 13 carries, negative fields stay
    t.Normalize();
    EXPECT_EQ(t, DateTime(-5, 1, 1997, -1, -30, 0));
    DateTime outside(40, 0, 1996, 0, 0, 0);  // month outside 1..12: the day walk stops
    outside.Normalize();
    EXPECT_EQ(outside, DateTime(40, 0, 1996, 0, 0, 0));
}

// Large days are carried through whole four-year cycles at once; the result is the month-by-month
// walk's, also where the year wraps.
TEST(DateTimeArithmetic, NormalizeOfALargeDayIsTheMonthByMonthWalk) {
    // The plain reference: it takes off one month's length at a time. It works on a copy, so the
    // table row still serves as input for Normalize and for the failure text.
    const auto walked = [](DateTime t) {
        while (t.Day > DaysInMonth(t.Month, t.Year)) {
            t.Day = static_cast<std::int16_t>(t.Day - DaysInMonth(t.Month, t.Year));
            if (++t.Month > 12) {
                t.Month = 1;
                // The cast wraps 32767 + 1 to -32768. The row starting in 32740 gets there, as
                // 32767 days are almost 90 years.
                t.Year = static_cast<std::int16_t>(t.Year + 1);
            }
        }
        return t;
    };
    // A four-year cycle has 1461 days. From March 2001, day 1462 less one cycle is 1 March 2005,
    // but day 1461 would become day 0 and has to end as 28 February 2005, so the two rows test
    // both sides of that limit.
    const DateTime cases[] = {
        D(32767, 1, 1996), D(32767, 2, 1997), D(1462, 3, 2001),    D(1461, 3, 2001),
        D(1492, 12, 1999), D(20000, 7, -1),   D(32767, 11, 32740), D(5000, 2, -32768),
    };
    for (const DateTime& c : cases) {
        DateTime t = c;
        t.Normalize();
        EXPECT_EQ(t, walked(c)) << c.Day << "." << c.Month << "." << c.Year;
    }
    DateTime t = D(1, 1, 1996);
    // Day 1 + 32766 is 32767, the largest value the 16-bit day field can hold.
    t.AddDays(32766);
    EXPECT_EQ(t, D(16, 9, 2085));
}

// Day numbers count from 1 January of year 0, a leap year, on through negative years.
TEST(DateTimeCalendar, DayNumbersAndTheirDates) {
    struct {
        DateTime date;
        std::int64_t number;
    } const cases[] = {
        {D(1, 1, 0), 0},          {D(1, 3, 0), 60},        {D(1, 1, 1), 366},
        {D(31, 12, -1), -1},      {D(1, 1, -4), -1461},    {D(1, 1, 1996), 729039},
        {D(29, 2, 1996), 729098}, {D(1, 3, 1997), 729464}, {D(1, 1, -32768), -11968512},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DayNumber(c.date.Day, c.date.Month, c.date.Year), c.number) << c.date.DateText();
        // No row has a 9 in any of these fields, so a day, month or year left unwritten fails the
        // comparison.
        DateTime back = D(9, 9, 9);
        SetDateOfDayNumber(back, c.number);
        EXPECT_EQ(back, c.date) << c.number;
    }
    // A day outside its month counts on from the month's first.
    EXPECT_EQ(DayNumber(0, 3, 1996), DayNumber(29, 2, 1996));
    EXPECT_EQ(DayNumber(-30, 3, 1997), DayNumber(29, 1, 1997));
    EXPECT_EQ(DayNumber(32, 1, 1997), DayNumber(1, 2, 1997));
}

// Nothing is normalized before comparing: 29 February 1997 sorts after the 28th and before 1
// March, instead of being equal to 1 March. The year outweighs all smaller fields, as the last
// case shows.
TEST(DateTimeCompare, OrdersFieldByFieldAsStored) {
    const DateTime leapDayOfCommonYear = D(29, 2, 1997);
    EXPECT_EQ(Compare(leapDayOfCommonYear, D(28, 2, 1997)), 1);
    EXPECT_EQ(Compare(leapDayOfCommonYear, D(1, 3, 1997)), -1);
    EXPECT_EQ(Compare(DateTime(1, 1, 1996, 0, 0, 1), DateTime(1, 1, 1996, 0, 0, 0)), 1);
    EXPECT_EQ(Compare(DateTime(), D(1, 1, 1900)), -1);
    EXPECT_EQ(Compare(D(6, 5, 1996, 12, 30), D(6, 5, 1996, 12, 30)), 0);
    EXPECT_EQ(Compare(D(1, 1, 1997), D(31, 12, 1996, 23, 59)), 1);
}

TEST(DateTimeZero, ClearAndIsZero) {
    DateTime t = D(1, 1, 1996);
    EXPECT_FALSE(t.IsZero());
    t.Clear();
    EXPECT_TRUE(t.IsZero());
    EXPECT_TRUE(DateTime().IsZero());
    // One second alone makes the value non-zero, so the time fields count as well as the date.
    EXPECT_FALSE(DateTime(0, 0, 0, 0, 0, 1).IsZero());
}

// 0 is Sunday. 1 March 2100 gives Tuesday because 29 February 2100 is counted; the Gregorian
// calendar has a Monday there.
TEST(DateTimeWeekday, FollowsTheFormula) {
    struct {
        DateTime date;
        int weekday;
    } const cases[] = {
        {D(1, 1, 1996), 1},   {D(29, 2, 1996), 4}, {D(6, 5, 1996), 1},   {D(1, 1, 1901), 2},
        {D(31, 12, 2099), 4}, {D(1, 3, 2100), 2},  {D(22, 12, 2026), 2}, {D(3, 3, 1996), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.date.Weekday(), c.weekday) << c.date.DateText();
    }
}

TEST(DateTimeWeekday, AgreesWithTheGregorianCalendarFrom1901To2099) {
    // 1 January 1901 was a Tuesday; walk day by day.
    DateTime t = D(1, 1, 1901);
    int expected = 2;
    while (t.Year < 2100) {
        // An assertion ends the walk at the first mismatch; otherwise one slip could report tens
        // of thousands of days.
        ASSERT_EQ(t.Weekday(), expected) << t.DateText();
        t.AddDays(1);
        expected = (expected + 1) % 7;
    }
}

// The argument of LongText is returned only for a zero date, so the "x" must not show up. The long
// form leaves the day unpadded and drops the seconds, and its umlauts are single code page 1252
// bytes.
TEST(DateTimeText, ShortAndLongForms) {
    EXPECT_EQ(D(5, 3, 1996).DateText(), "05.03.1996");
    EXPECT_EQ(DateTime(1, 1, 1996, 9, 5, 0).TimeText(), "09:05:00");
    EXPECT_EQ(DateTime(1, 1, 999, 0, 0, 0).DateText(), "01.01.0999");
    EXPECT_EQ(D(6, 5, 1996, 12, 30).LongText("x"), "Montag, 6. Mai 1996  12:30 Uhr");
    EXPECT_EQ(D(3, 3, 1996, 14, 7).LongText("x"), "Sonntag, 3. M\xE4rz 1996  14:07 Uhr");
    EXPECT_EQ(D(2, 3, 1996, 8, 0).LongText("x"), "Sonnabend, 2. M\xE4rz 1996  08:00 Uhr");
    EXPECT_EQ(DateTime().LongText("-- bisher noch nicht ausgef\xFChrt --"),
              "-- bisher noch nicht ausgef\xFChrt --");
}

// The second argument is a minimum width: shorter numbers get leading zeros, longer ones keep all
// their digits.
TEST(DateTimeText, NumberText) {
    EXPECT_EQ(NumberText(7, 0), "7");
    EXPECT_EQ(NumberText(5, 2), "05");
    EXPECT_EQ(NumberText(123, 2), "123");
    EXPECT_EQ(NumberText(42, 5), "00042");
}

}  // namespace
}  // namespace klw
