#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "date_time.h"

namespace klw {

enum IntervalUnitValue : std::int16_t {
    kOnce = 0,
    kMinutes = 1,
    kHours = 2,
    kDays = 3,
    kMonths = 4,
    kYears = 5,
};

inline constexpr std::size_t kMaxEntryText = 80;  // characters of Description and Command

// Weekday flags in stored order, Monday first.
enum WeekdayFlag { kMo, kDi, kMi, kDo, kFr, kSa, kSo };

// The thirteen flags of an entry in field order, as the editor passes them.
struct EntryFlags {
    std::array<bool, 7> Weekdays{};  // Mo, Di, Mi, Do, Fr, Sa, So
    bool CatchUpAll = false;
    bool CatchUpLast = false;
    bool CatchUpNone = false;
    bool IsMessage = false;
    bool IsProgram = false;
    bool AsIcon = false;
};

// One line of the schedule. Texts are code page 1252 bytes, at most 80 each. The next run is
// always derived from the previous one by whole intervals, so a schedule keeps to its first run.
struct ScheduleEntry {
    std::string Description;
    std::string Command;
    std::array<bool, 7> Weekdays{};  // Mo, Di, Mi, Do, Fr, Sa, So
    bool CatchUpAll = false;
    bool CatchUpLast = false;
    bool CatchUpNone = false;
    bool IsMessage = false;
    bool IsProgram = false;
    bool AsIcon = false;
    std::int16_t IntervalCount = 0;
    std::int16_t IntervalUnit = kOnce;
    DateTime FirstRun;
    DateTime LastRun;
    DateTime NextRun;

    // A new entry whose next run is its first run; without catch-up it is moved past `now`
    // (the current moment with seconds).
    static ScheduleEntry Construct(std::string description, std::string command, int hour,
                                   int minute, int day, int month, int year,
                                   const EntryFlags& flags, int intervalCount, int intervalUnit,
                                   const DateTime& now);

    // Moves NextRun on by one interval; a Once entry's next run becomes zero.
    void Advance();

    // Advance, but only when the step moves the next run later (a Once entry's step ends it and
    // counts as moving on). A count below 1, an unknown unit or a field that would wrap, only in
    // a damaged or hand-made list file, leave the next run where it is: then false.
    bool TryAdvance();

    // TryAdvance while NextRun is earlier than the moment (not for Once entries). It ends at or
    // after the moment, or where a step cannot move on; in microseconds, however far behind.
    void SkipPast(const DateTime& moment);

    // The same while NextRun is not later than the moment: the collapse of missed runs of a
    // "letzte" entry.
    void SkipThrough(const DateTime& moment);

    // Moves NextRun on to the last of its moments not later than the moment (not for Once
    // entries); a NextRun already later stays. Steps one interval at a time: for the few
    // moments a step of the wall clock skips.
    void SkipToLast(const DateTime& moment);

    // Whether the weekday flag for a day of week numbered 0 = Sunday ... 6 = Saturday is set.
    bool RunsOnWeekday(int dayOfWeek) const;

    friend bool operator==(const ScheduleEntry&, const ScheduleEntry&) = default;
};

// "einmalig", "Minuten", "Stunden", "Tage", "Monate", "Jahre"; nothing for another value.
std::optional<std::string> UnitName(int unit);

}  // namespace klw
