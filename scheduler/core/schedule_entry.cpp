#include "schedule_entry.h"

#include <array>
#include <cstdint>

namespace klw {
namespace {

std::string CutToCapacity(std::string text) {
    if (text.size() > kMaxEntryText) {
        text.resize(kMaxEntryText);
    }
    return text;
}

// The simple calendar (every fourth year a leap year) is uniform for minute, hour and day steps
// once the fields are in their normal ranges: adding n minutes with carries is the same as adding
// n to a running minute count. That lets a long run of such steps be taken in one jump, which
// matters for entries of a list file that are years behind with a one-minute interval.
constexpr std::int64_t kMinutesPerDay = 24 * 60;

bool HasNormalFields(const DateTime& t) {
    return t.Year >= 1 && t.Month >= 1 && t.Month <= 12 && t.Day >= 1 &&
           t.Day <= DaysInMonth(t.Month, t.Year) && t.Hour >= 0 && t.Hour <= 23 && t.Minute >= 0 &&
           t.Minute <= 59 && t.Second >= 0 && t.Second <= 59;
}

std::int64_t DaysBeforeYear(std::int64_t year) {
    return 365 * year + (year + 3) / 4;
}

std::int64_t MinuteIndex(const DateTime& t) {
    std::int64_t days = DaysBeforeYear(t.Year);
    for (int m = 1; m < t.Month; ++m) {
        days += DaysInMonth(m, t.Year);
    }
    days += t.Day - 1;
    return days * kMinutesPerDay + t.Hour * 60 + t.Minute;
}

DateTime FromMinuteIndex(std::int64_t index, int second) {
    std::int64_t days = index / kMinutesPerDay;
    const int minuteOfDay = static_cast<int>(index % kMinutesPerDay);
    std::int64_t year = days / 366;
    while (DaysBeforeYear(year + 1) <= days) {
        ++year;
    }
    days -= DaysBeforeYear(year);
    int month = 1;
    while (days >= DaysInMonth(month, static_cast<int>(year))) {
        days -= DaysInMonth(month, static_cast<int>(year));
        ++month;
    }
    return DateTime(static_cast<int>(days) + 1, month, static_cast<int>(year), minuteOfDay / 60,
                    minuteOfDay % 60, second);
}

// Minutes per step for the units the jump handles, or 0.
std::int64_t UniformStepMinutes(int unit, int count) {
    if (count < 1) {
        return 0;
    }
    switch (unit) {
        case kMinutes:
            return count;
        case kHours:
            return std::int64_t{count} * 60;
        case kDays:
            return std::int64_t{count} * kMinutesPerDay;
        default:
            return 0;
    }
}

}  // namespace

ScheduleEntry ScheduleEntry::Construct(std::string description, std::string command, int hour,
                                       int minute, int day, int month, int year,
                                       const EntryFlags& flags, int intervalCount, int intervalUnit,
                                       const DateTime& now) {
    ScheduleEntry entry;
    entry.Description = CutToCapacity(std::move(description));
    entry.Command = CutToCapacity(std::move(command));
    entry.Weekdays = flags.Weekdays;
    entry.CatchUpAll = flags.CatchUpAll;
    entry.CatchUpLast = flags.CatchUpLast;
    entry.CatchUpNone = flags.CatchUpNone;
    entry.IsMessage = flags.IsMessage;
    entry.IsProgram = flags.IsProgram;
    entry.AsIcon = flags.AsIcon;
    entry.IntervalCount = static_cast<std::int16_t>(intervalCount);
    entry.IntervalUnit = static_cast<std::int16_t>(intervalUnit);
    entry.FirstRun = DateTime(day, month, year, hour, minute, 0);
    entry.NextRun = entry.FirstRun;
    if (entry.CatchUpNone) {
        entry.SkipPast(now);
    }
    return entry;
}

void ScheduleEntry::Advance() {
    switch (IntervalUnit) {
        case kOnce:
            NextRun.Clear();
            break;
        case kMinutes:
            NextRun.AddMinutes(IntervalCount);
            break;
        case kHours:
            NextRun.AddHours(IntervalCount);
            break;
        case kDays:
            NextRun.AddDays(IntervalCount);
            break;
        case kMonths:
            NextRun.AddMonths(IntervalCount);
            break;
        case kYears:
            NextRun.AddYears(IntervalCount);
            break;
        default:
            break;
    }
}

namespace {

// Advances while Compare(NextRun, moment) stays below `limit` (0: earlier, 1: not later). A step
// that does not move NextRun forward (a count below 1, an unknown unit, a field that wrapped)
// is undone and ends the loop, so values the editor never makes cannot hang it.
void AdvanceWhile(ScheduleEntry& entry, const DateTime& moment, int limit) {
    if (entry.IntervalUnit == kOnce) {
        return;
    }
    const std::int64_t step = UniformStepMinutes(entry.IntervalUnit, entry.IntervalCount);
    if (step > 0 && Compare(entry.NextRun, moment) < limit && HasNormalFields(entry.NextRun) &&
        HasNormalFields(moment)) {
        // Jump to the last step that still satisfies the condition; the loop below takes the
        // final step (or steps) the ordinary way.
        const std::int64_t from = MinuteIndex(entry.NextRun);
        const std::int64_t to = MinuteIndex(moment);
        if (to - from > step) {
            const std::int64_t steps = (to - from) / step - 1;
            if (steps > 0) {
                // Lands before the moment, so its year fits like the moment's.
                entry.NextRun = FromMinuteIndex(from + steps * step, entry.NextRun.Second);
            }
        }
    }
    // Normal fields never need many single steps (the jump above took the long way), so a loop
    // that still runs this long walks fields far out of their ranges, and is given up.
    constexpr int kMaxSingleSteps = 1 << 17;
    for (int steps = 0; steps < kMaxSingleSteps && Compare(entry.NextRun, moment) < limit;
         ++steps) {
        const DateTime before = entry.NextRun;
        entry.Advance();
        if (Compare(entry.NextRun, before) <= 0) {
            entry.NextRun = before;  // never step backwards (a wrapped field)
            break;
        }
    }
}

}  // namespace

void ScheduleEntry::SkipPast(const DateTime& moment) {
    AdvanceWhile(*this, moment, 0);
}

void ScheduleEntry::SkipThrough(const DateTime& moment) {
    AdvanceWhile(*this, moment, 1);
}

bool ScheduleEntry::StepMovesForward() const {
    if (IntervalUnit == kOnce) {
        return true;
    }
    ScheduleEntry probe = *this;
    probe.Advance();
    return Compare(probe.NextRun, NextRun) > 0;
}

bool ScheduleEntry::RunsOnWeekday(int dayOfWeek) const {
    // Day of week 0 is Sunday; the flags start with Monday.
    static constexpr std::array<int, 7> kFlagOfDay = {kSo, kMo, kDi, kMi, kDo, kFr, kSa};
    if (dayOfWeek < 0 || dayOfWeek > 6) {
        return false;
    }
    return Weekdays[static_cast<std::size_t>(kFlagOfDay[static_cast<std::size_t>(dayOfWeek)])];
}

std::optional<std::string> UnitName(int unit) {
    static constexpr std::array<const char*, 6> kNames = {"einmalig", "Minuten", "Stunden",
                                                          "Tage",     "Monate",  "Jahre"};
    if (unit < 0 || unit >= static_cast<int>(kNames.size())) {
        return std::nullopt;
    }
    return std::string(kNames[static_cast<std::size_t>(unit)]);
}

}  // namespace klw
