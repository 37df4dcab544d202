#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace klw {

// A moment as local wall-clock fields. The calendar is simple: every fourth year is a leap year
// (no century rule), and the add operations carry upward only. The all-zero value means "no
// moment" (never ran, will not run again).
struct DateTime {
    std::int16_t Day = 0;
    std::int16_t Month = 0;
    std::int16_t Year = 0;
    std::int16_t Hour = 0;
    std::int16_t Minute = 0;
    std::int16_t Second = 0;

    DateTime() = default;
    DateTime(int day, int month, int year, int hour, int minute, int second)
        : Day(static_cast<std::int16_t>(day)),
          Month(static_cast<std::int16_t>(month)),
          Year(static_cast<std::int16_t>(year)),
          Hour(static_cast<std::int16_t>(hour)),
          Minute(static_cast<std::int16_t>(minute)),
          Second(static_cast<std::int16_t>(second)) {}

    void Clear() { *this = DateTime(); }
    bool IsZero() const;

    void AddMinutes(int n);
    void AddHours(int n);
    void AddDays(int n);
    void AddMonths(int n);
    void AddYears(int n);  // leaves the day as it is, even 29 February of a common year
    void Normalize();

    int Weekday() const;  // 0 = Sunday ... 6 = Saturday, for months 1..12

    std::string DateText() const;  // DD.MM.YYYY
    std::string TimeText() const;  // HH:MM:SS
    // "Montag, 6. Mai 1996  12:30 Uhr", or zeroText for the zero date-time. Code page 1252.
    std::string LongText(std::string_view zeroText) const;

    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// −1, 0 or +1 field by field (year first) as stored; +1 means a is the later moment.
int Compare(const DateTime& a, const DateTime& b);

bool IsLeapYear(int year);
int DaysInMonth(int month, int year);

// Every fourth year is a leap year, so the calendar repeats every four years: 48 months, 1461 days.
inline constexpr int kMonthsPerCycle = 4 * 12;
inline constexpr int kDaysPerCycle = 4 * 365 + 1;

// Days from 1 January of year 0 in the same calendar. The day may lie outside its month and
// counts on from the month's first (day 0 is the last day of the month before), as the add
// operations treat it until they carry. The month must be 1..12.
std::int64_t DayNumber(int day, int month, int year);

// The date of a day number, the day inside its month. The year must fit the field.
void SetDateOfDayNumber(DateTime& t, std::int64_t dayNumber);

// The value right-aligned in width, every blank replaced by "0"; width 0 pads nothing.
std::string NumberText(std::int32_t value, int width);

}  // namespace klw
