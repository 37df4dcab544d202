#include "schedule_entry.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace klw {
namespace {

std::string CutToCapacity(std::string text) {
    if (text.size() > kMaxEntryText) {
        text.resize(kMaxEntryText);
    }
    return text;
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

bool ScheduleEntry::TryAdvance() {
    if (IntervalUnit == kOnce) {
        Advance();
        return true;
    }
    const DateTime before = NextRun;
    Advance();
    if (Compare(NextRun, before) > 0) {
        return true;
    }
    NextRun = before;
    return false;
}

namespace {

// The skips below are the plain loop "step while the next run is earlier than the moment (or not
// later), and stop at a step that does not move it later", taken many steps at a time. A list
// file may hold an entry years behind with a one-minute step and fields far out of their ranges,
// which the plain loop would walk for minutes; so the loop takes single steps only where the
// fields change shape, and in between jumps over stretches in which the fields behave like one
// counter that grows by the step. Every jump lands on a state the plain loop passes through and
// leaves the step that ends a stretch to the single step, so the plain loop's guard decides.
//
// After one single step, the fields below the unit's own no longer change (a step never touches
// them, and the first one has carried what was too large), and each field of the unit's level and
// above is either in its range or below it (a negative minute or hour, a day of 0 or less): such
// a field only climbs, carries nothing upward before it is in range, and the moment, whose fields
// are in range, lies after every state in which it is still below.

constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

std::int64_t FloorMod(std::int64_t a, std::int64_t b) {
    return a - FloorDiv(a, b) * b;
}

// The number of steps after which adding the count to a field that cycles through 0..radix-1
// (stored as value + offset) would pass 32767 and wrap: the step from that state goes back, so
// no jump may pass it. Within radix steps the cycle repeats.
std::int64_t StepsBeforeWrap(int value, int radix, int offset, int count) {
    if (radix - 1 + offset + count <= 32767) {
        return kNoLimit;
    }
    for (int k = 0; k < radix; ++k) {
        if (value + offset + count > 32767) {
            return k;
        }
        value = (value + count) % radix;
    }
    return kNoLimit;
}

// How many steps a stretch in which the state is a counter at `counter`, growing by `count` per
// step, may be jumped over when the plain loop goes on while the counter is below `target`
// (with `tailBelow`: not above it). The jump stops on the last state the loop still steps from.
std::int64_t StepsWhileBefore(std::int64_t counter, std::int64_t target, bool tailBelow,
                              int count) {
    return FloorDiv(target - (tailBelow ? 0 : 1) - counter, count);
}

// Whether Compare on the fields below a level finds the entry's before the moment's (or, with
// limit 1, not after).
bool TailBefore(const std::array<int, 6>& e, const std::array<int, 6>& m, std::size_t from,
                int limit) {
    for (std::size_t i = from; i < e.size(); ++i) {
        if (e[i] != m[i]) {
            return e[i] < m[i];
        }
    }
    return limit > 0;
}

std::array<int, 6> FieldsOf(const DateTime& t) {
    return {t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second};
}

// Minute, hour and day steps. Levels: 0 minute (radix 60), 1 hour (24), 2 day.
bool JumpClockSteps(DateTime& t, const DateTime& moment, int limit, int level, int count) {
    static constexpr std::array<int, 2> kRadix = {60, 24};
    std::array<int, 3> digit = {t.Minute, t.Hour, t.Day};
    std::array<std::int64_t, 3> weight = {1, 1, 1};  // in units of the step's own level
    for (int j = level + 1; j < 3; ++j) {
        weight[j] = weight[j - 1] * kRadix[j - 1];
    }
    // A field of the unit's level that is in range cycles, and may wrap on a large count.
    const std::int64_t beforeWrap = digit[level] >= 0 && level < 2
                                        ? StepsBeforeWrap(digit[level], kRadix[level], 0, count)
                                    : level == 2 && t.Day >= 1 ? (count > 32767 - 31 ? 0 : kNoLimit)
                                                               : kNoLimit;
    const auto counterUpTo = [&](int top) {
        std::int64_t q = 0;
        for (int j = level; j <= top; ++j) {
            q += digit[j] * weight[j];
        }
        return q;
    };
    const auto setCounter = [&](std::int64_t q, int top) {
        for (int j = level; j < top; ++j) {
            digit[j] = static_cast<int>(FloorMod(q, kRadix[j]));
            q = FloorDiv(q, kRadix[j]);
        }
        digit[top] = static_cast<int>(q);
        t.Minute = static_cast<std::int16_t>(digit[0]);
        t.Hour = static_cast<std::int16_t>(digit[1]);
        t.Day = static_cast<std::int16_t>(digit[2]);
    };
    const bool monthInRange = t.Month >= 1 && t.Month <= 12;
    std::int64_t steps = 0;
    int top = 2;
    std::int64_t counter = 0;

    int below = -1;  // the lowest field of the step's level or above that is below its range
    for (int j = level; j < 2 && below < 0; ++j) {
        if (digit[j] < 0) {
            below = j;
        }
    }
    if (below < 0 && monthInRange && t.Day <= 0) {
        below = 2;
    }
    if (below >= 0) {
        // The field climbs to its range; every state until then lies before the moment.
        top = below;
        counter = counterUpTo(top);
        const std::int64_t inRange = top == 2 ? weight[2] : 0;
        steps = (inRange - counter + count - 1) / count - 1;
    } else if (!monthInRange) {
        // Without a month to carry into, days pile up until the field wraps, and the moment's
        // month lies after all of them.
        counter = counterUpTo(2);
        steps = FloorDiv(32768 * weight[2] - 1 - counter, count);
    } else {
        // All in range: the day number counts on through months and years.
        counter = DayNumber(t.Day, t.Month, t.Year) * weight[2] + counterUpTo(1);
        const std::array<int, 3> at = {moment.Minute, moment.Hour, 0};
        std::int64_t target = DayNumber(moment.Day, moment.Month, moment.Year) * weight[2];
        for (int j = level; j < 2; ++j) {
            target += at[j] * weight[j];
        }
        const bool tailBelow =
            TailBefore(FieldsOf(t), FieldsOf(moment), static_cast<std::size_t>(5 - level), limit);
        steps = StepsWhileBefore(counter, target, tailBelow, count);
        steps = std::min(steps, beforeWrap);
        if (steps <= 0) {
            return false;
        }
        const std::int64_t reached = counter + steps * count;
        SetDateOfDayNumber(t, FloorDiv(reached, weight[2]));
        digit[2] = t.Day;
        setCounter(FloorMod(reached, weight[2]) + t.Day * weight[2], 2);
        return true;
    }
    steps = std::min(steps, beforeWrap);
    if (steps <= 0) {
        return false;
    }
    setCounter(counter + steps * count, top);
    return true;
}

// Month steps: the month and year form the counter; the day changes only when a month is too
// short for it, which for a day above 28 recurs within a calendar cycle of steps (the months and
// leap years then repeat) or never.
bool JumpMonthSteps(DateTime& t, const DateTime& moment, int limit, int count) {
    if (t.Month <= 0) {
        // The month climbs to its range; every state until then lies before the moment.
        const std::int64_t steps = (1 - t.Month + count - 1) / count - 1;
        if (steps <= 0) {
            return false;
        }
        t.Month = static_cast<std::int16_t>(t.Month + steps * count);
        return true;
    }
    const std::int64_t counter = std::int64_t{t.Year} * 12 + t.Month - 1;
    if (t.Day > 28) {
        for (int k = 1; k <= kMonthsPerCycle; ++k) {
            const std::int64_t m = counter + std::int64_t{k} * count;
            if (t.Day > DaysInMonth(static_cast<int>(FloorMod(m, 12)) + 1,
                                    static_cast<int>(FloorDiv(m, 12)))) {
                return false;  // a step will move the day: take single steps to it
            }
        }
    }
    const std::int64_t target = std::int64_t{moment.Year} * 12 + moment.Month - 1;
    const bool tailBelow = TailBefore(FieldsOf(t), FieldsOf(moment), 2, limit);
    const std::int64_t steps = std::min(StepsWhileBefore(counter, target, tailBelow, count),
                                        StepsBeforeWrap(t.Month - 1, 12, 1, count));
    if (steps <= 0) {
        return false;
    }
    const std::int64_t reached = counter + steps * count;
    t.Year = static_cast<std::int16_t>(FloorDiv(reached, 12));
    t.Month = static_cast<std::int16_t>(FloorMod(reached, 12) + 1);
    return true;
}

// Year steps touch nothing but the year. It wraps only past 32767, which lies beyond the moment's
// year, so only the single step after the jump can meet it.
bool JumpYearSteps(DateTime& t, const DateTime& moment, int limit, int count) {
    const bool tailBelow = TailBefore(FieldsOf(t), FieldsOf(moment), 1, limit);
    const std::int64_t steps = StepsWhileBefore(t.Year, moment.Year, tailBelow, count);
    if (steps <= 0) {
        return false;
    }
    t.Year = static_cast<std::int16_t>(t.Year + steps * count);
    return true;
}

bool Jump(ScheduleEntry& entry, const DateTime& moment, int limit) {
    const int count = entry.IntervalCount;
    if (count < 1) {
        return false;
    }
    switch (entry.IntervalUnit) {
        case kMinutes:
            return JumpClockSteps(entry.NextRun, moment, limit, 0, count);
        case kHours:
            return JumpClockSteps(entry.NextRun, moment, limit, 1, count);
        case kDays:
            return JumpClockSteps(entry.NextRun, moment, limit, 2, count);
        case kMonths:
            return JumpMonthSteps(entry.NextRun, moment, limit, count);
        case kYears:
            return JumpYearSteps(entry.NextRun, moment, limit, count);
        default:
            return false;
    }
}

// Advances while Compare(NextRun, moment) stays below `limit` (0: earlier, 1: not later), and
// stops where a step would not move NextRun later (a count below 1, an unknown unit, a field
// that would wrap), leaving NextRun before that step.
void AdvanceWhile(ScheduleEntry& entry, const DateTime& moment, int limit) {
    if (entry.IntervalUnit == kOnce) {
        return;
    }
    for (bool first = true; Compare(entry.NextRun, moment) < limit; first = false) {
        if (!first && Jump(entry, moment, limit)) {
            continue;
        }
        if (!entry.TryAdvance()) {
            return;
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

void ScheduleEntry::SkipToLast(const DateTime& moment) {
    if (IntervalUnit == kOnce) {
        return;
    }
    for (;;) {
        const DateTime before = NextRun;
        if (!TryAdvance()) {
            return;
        }
        if (Compare(NextRun, moment) > 0) {
            NextRun = before;
            return;
        }
    }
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
