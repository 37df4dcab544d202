#include "date_time.h"

#include <array>
#include <cstdio>

namespace klw {
namespace {

// Fields are 16-bit on disk and in the record; arithmetic is done wide and stored back with
// the wrap-around of a 16-bit field, as the record has no room for more.
std::int16_t Narrow(int value) {
    return static_cast<std::int16_t>(value);
}

std::string RightAligned(int value, int width) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%*d", width, value);
    return buffer;
}

// Right-aligned in width, with only a blank in the first position turned into "0".
std::string PaddedFirst(int value, int width) {
    std::string text = RightAligned(value, width);
    if (!text.empty() && text[0] == ' ') {
        text[0] = '0';
    }
    return text;
}

}  // namespace

bool DateTime::IsZero() const {
    return Day == 0 && Month == 0 && Year == 0 && Hour == 0 && Minute == 0 && Second == 0;
}

bool IsLeapYear(int year) {
    return year % 4 == 0;
}

int DaysInMonth(int month, int year) {
    switch (month) {
        case 2:
            return IsLeapYear(year) ? 29 : 28;
        case 4:
        case 6:
        case 9:
        case 11:
            return 30;
        default:
            return 31;
    }
}

namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

std::int64_t DaysBeforeYear(std::int64_t year) {
    return 365 * year + FloorDiv(year + 3, 4);  // year 0 is a leap year, and every fourth
}

}  // namespace

std::int64_t DayNumber(int day, int month, int year) {
    std::int64_t days = DaysBeforeYear(year);
    for (int m = 1; m < month; ++m) {
        days += DaysInMonth(m, year);
    }
    return days + day - 1;
}

void SetDateOfDayNumber(DateTime& t, std::int64_t dayNumber) {
    const std::int64_t cycles = FloorDiv(dayNumber, kDaysPerCycle);
    std::int64_t rest = dayNumber - cycles * kDaysPerCycle;
    std::int64_t year = 4 * cycles;
    if (rest >= 366) {  // past the cycle's leap year
        rest -= 366;
        year += 1 + rest / 365;
        rest %= 365;
    }
    int month = 1;
    while (rest >= DaysInMonth(month, static_cast<int>(year))) {
        rest -= DaysInMonth(month, static_cast<int>(year));
        ++month;
    }
    t.Day = Narrow(static_cast<int>(rest) + 1);
    t.Month = Narrow(month);
    t.Year = Narrow(static_cast<int>(year));
}

void DateTime::AddMinutes(int n) {
    Minute = Narrow(Minute + n);
    Normalize();
}

void DateTime::AddHours(int n) {
    Hour = Narrow(Hour + n);
    Normalize();
}

void DateTime::AddDays(int n) {
    Day = Narrow(Day + n);
    Normalize();
}

void DateTime::AddMonths(int n) {
    Month = Narrow(Month + n);
    Normalize();
}

void DateTime::AddYears(int n) {
    Year = Narrow(Year + n);
}

void DateTime::Normalize() {
    // Each carry acts only on a positive quotient, so zero and negative fields stay as they are.
    if (int q = Second / 60; q > 0) {
        Second = Narrow(Second % 60);
        Minute = Narrow(Minute + q);
    }
    if (int q = Minute / 60; q > 0) {
        Minute = Narrow(Minute % 60);
        Hour = Narrow(Hour + q);
    }
    if (int q = Hour / 24; q > 0) {
        Hour = Narrow(Hour % 24);
        Day = Narrow(Day + q);
    }
    if (int q = (Month - 1) / 12; q > 0) {
        Month = Narrow((Month - 1) % 12 + 1);
        Year = Narrow(Year + q);
    }
    // Month by month; a month outside 1..12 ends the walk at once. Any 48 months in a row have
    // 1461 days, and a day beyond that lies past each of them, so whole four-year cycles are
    // taken at once: the same result as the walk, which for a day of 32767 runs 1076 times.
    if (Month >= 1 && Month <= 12 && Day > kDaysPerCycle) {
        const int cycles = (Day - 1) / kDaysPerCycle;
        Day = Narrow(Day - cycles * kDaysPerCycle);
        Year = Narrow(Year + 4 * cycles);
    }
    while (Month >= 1 && Month <= 12) {
        const int length = DaysInMonth(Month, Year);
        if (Day <= length) {
            break;
        }
        Day = Narrow(Day - length);
        Month = Narrow(Month + 1);
        if (Month > 12) {
            Month = 1;
            Year = Narrow(Year + 1);
        }
    }
}

int Compare(const DateTime& a, const DateTime& b) {
    const std::array<int, 6> left = {a.Year, a.Month, a.Day, a.Hour, a.Minute, a.Second};
    const std::array<int, 6> right = {b.Year, b.Month, b.Day, b.Hour, b.Minute, b.Second};
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (left[i] > right[i]) {
            return 1;
        }
        if (left[i] < right[i]) {
            return -1;
        }
    }
    return 0;
}

int DateTime::Weekday() const {
    int k = 0;
    switch (Month) {
        case 2:
        case 6:
            k = 0;
            break;
        case 8:
            k = 4;
            break;
        case 10:
            k = 8;
            break;
        case 9:
        case 12:
            k = 12;
            break;
        case 3:
        case 11:
            k = 16;
            break;
        case 1:
        case 5:
            k = 20;
            break;
        case 4:
        case 7:
            k = 24;
            break;
        default:
            k = 0;
            break;
    }
    const int a = ((Year - 21) % 28) + k + (Month > 2 ? 1 : 0);
    return (((a + a / 4) % 7) + Day - 1) % 7;
}

std::string DateTime::DateText() const {
    return PaddedFirst(Day, 2) + "." + PaddedFirst(Month, 2) + "." + PaddedFirst(Year, 4);
}

std::string DateTime::TimeText() const {
    return NumberText(Hour, 2) + ":" + NumberText(Minute, 2) + ":" + NumberText(Second, 2);
}

std::string DateTime::LongText(std::string_view zeroText) const {
    if (IsZero()) {
        return std::string(zeroText);
    }
    static constexpr std::array<const char*, 7> kWeekdays = {
        "Sonntag, ",    "Montag, ",  "Dienstag, ",  "Mittwoch, ",
        "Donnerstag, ", "Freitag, ", "Sonnabend, ",
    };
    // Code page 1252: "M\xE4rz" is März.
    static constexpr std::array<const char*, 12> kMonths = {
        "Januar ", "Februar ", "M\xE4rz ",   "April ",   "Mai ",      "Juni ",
        "Juli ",   "August ",  "September ", "Oktober ", "November ", "Dezember ",
    };
    std::string text;
    const int weekday = Weekday();
    if (weekday >= 0 && weekday < 7) {
        text += kWeekdays[static_cast<std::size_t>(weekday)];
    }
    text += std::to_string(Day) + ". ";
    if (Month >= 1 && Month <= 12) {
        text += kMonths[static_cast<std::size_t>(Month - 1)];
    }
    text += std::to_string(Year) + "  ";
    text += PaddedFirst(Hour, 2) + ":" + PaddedFirst(Minute, 2) + " Uhr";
    return text;
}

std::string NumberText(std::int32_t value, int width) {
    std::string text = RightAligned(value, width);
    for (char& c : text) {
        if (c == ' ') {
            c = '0';
        }
    }
    return text;
}

}  // namespace klw
