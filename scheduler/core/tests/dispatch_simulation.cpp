/*
 * Works out when schedules should run and, separately, drives the dispatcher through the same
 * periods on a made-up clock, so that a test can compare both. PredictRuns lists the scheduled
 * moments and assigns them to ticks period by period. Simulate saves a list of entries, reloads it
 * at each period's start, ticks, and finally collects the runs from the log. Both need at least
 * one period, and the periods in order of time.
 */
#include "dispatch_simulation.h"

#include <algorithm>
#include <optional>

#include "list_file.h"

namespace klw::testing {
namespace {

namespace chr = std::chrono;

// Sunday comes first, matching DayOfWeek.
constexpr std::array<const char*, 7> kDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};

int DayOfWeek(Seconds t) {
    return static_cast<int>(chr::weekday(chr::floor<chr::days>(t)).c_encoding());
}

// The flags begin with Monday while dayOfWeek begins with Sunday: Monday 1 becomes index 0, Sunday
// 0 becomes index 6.
bool RunsOn(const std::array<bool, 7>& weekdays, int dayOfWeek) {
    return weekdays[static_cast<std::size_t>((dayOfWeek + 6) % 7)];
}

// The first tick whose minute is not earlier than the fields: the minute itself, or for a day
// past the end of its month the start of the next month.
Seconds FirstTickAtOrAfter(const Fields& f) {
    const chr::year_month_day ymd{chr::year{f.year}, chr::month{static_cast<unsigned>(f.month)},
                                  chr::day{static_cast<unsigned>(f.day)}};
    // 29 February 2029 12:00 gives 1 March 00:00. The hour is dropped because midnight of 1 March
    // already compares later than the stored fields.
    if (!ymd.ok()) {
        const auto next =
            chr::year_month{chr::year{f.year}, chr::month{static_cast<unsigned>(f.month)}} +
            chr::months{1};
        return chr::sys_days{next / chr::day{1}};
    }
    return ToSeconds(f.year, f.month, f.day, f.hour, f.minute, 0);
}

// 31 January 2028 plus one month is 1 February plus 30 days, 2 March. The next step starts from
// that 2nd, so the original day does not come back.
Fields AddMonthsCarryingDay(const Fields& f, int count) {
    const auto target =
        chr::year_month{chr::year{f.year}, chr::month{static_cast<unsigned>(f.month)}} +
        chr::months{count};
    // A day past the end of the target month runs on into the next one.
    const chr::sys_days day = chr::sys_days{target / chr::day{1}} + chr::days{f.day - 1};
    Fields out = FieldsOf(day);
    out.hour = f.hour;
    out.minute = f.minute;
    return out;
}

std::vector<Fields> ScheduledMoments(const Schedule& s, const Fields& until) {
    std::vector<Fields> moments;
    Fields f = s.first;
    const auto step = [&](int unit) {
        switch (unit) {
            case kMinutes:
                return chr::minutes{s.count};
            case kHours:
                return chr::minutes{s.count * 60};
            default:
                return chr::minutes{s.count * 1440};
        }
    };
    // The count must be positive, or the moments would never pass the limit. A moment equal to the
    // limit is still included.
    while (f <= until) {
        moments.push_back(f);
        switch (s.unit) {
            case kMonths:
                f = AddMonthsCarryingDay(f, s.count);
                break;
            case kYears:
                f.year += s.count;  // the day stays, also 29 February
                break;
            default:
                // Converting to seconds needs a date that exists. That holds here, since only
                // yearly steps can produce a missing day and a schedule keeps one unit throughout.
                f = FieldsOf(ToSeconds(f.year, f.month, f.day, f.hour, f.minute, 0) + step(s.unit));
                break;
        }
    }
    return moments;
}

DateTime DateTimeOf(Seconds t) {
    const Fields f = FieldsOf(t);
    // FieldsOf drops the seconds, so they are recovered here; a period may start in mid-minute,
    // and loading the list is given that exact time.
    const auto second = (t - chr::floor<chr::minutes>(t)).count();
    return DateTime(f.day, f.month, f.year, f.hour, f.minute, static_cast<int>(second));
}

bool AnyDue(const EntryList& list, const DateTime& minute) {
    for (const ScheduleEntry& e : list) {
        // An entry without a next run holds zero, which would otherwise compare as long overdue
        // and keep the simulation ticking every second.
        if (!e.NextRun.IsZero() && Compare(minute, e.NextRun) >= 0) {
            return true;
        }
    }
    return false;
}

// Empty when no entry has a next run; Simulate then ends the period.
std::optional<Seconds> EarliestDue(const EntryList& list) {
    std::optional<Seconds> earliest;
    for (const ScheduleEntry& e : list) {
        if (e.NextRun.IsZero()) {
            continue;
        }
        const Seconds t = FirstTickAtOrAfter(Fields{e.NextRun.Year, e.NextRun.Month, e.NextRun.Day,
                                                    e.NextRun.Hour, e.NextRun.Minute});
        earliest = earliest ? std::min(*earliest, t) : t;
    }
    return earliest;
}

// Reads "  Mo 06.05.1996 12:30:00 P command" back into the command and its moment.
bool ParseLogLine(const std::string& line, std::string& command, Fields& moment,
                  std::string& dayName) {
    // Columns 24 to 26 hold the kind letter between two blanks, so three blanks there mean a line
    // without a kind.
    if (line.size() < 27 || line[4] != ' ' || line[15] != ' ' || line.substr(24, 3) == "   ") {
        return false;
    }
    dayName = line.substr(2, 2);
    moment.day = std::stoi(line.substr(5, 2));
    moment.month = std::stoi(line.substr(8, 2));
    moment.year = std::stoi(line.substr(11, 4));
    moment.hour = std::stoi(line.substr(16, 2));
    moment.minute = std::stoi(line.substr(19, 2));
    command = line.substr(27);
    // The seconds must be 00 because Simulate passes whole minutes to the dispatcher. The outputs
    // are already filled when this check fails, so a caller must look at the result first.
    return line.substr(0, 2) == "  " && line.substr(22, 2) == "00";
}

}  // namespace

Fields FieldsOf(Seconds t) {
    // Rounding down, not towards zero, keeps the time of day non-negative for moments before 1970
    // too.
    const chr::sys_days day = chr::floor<chr::days>(t);
    const chr::year_month_day ymd{day};
    const auto minutes = chr::duration_cast<chr::minutes>(t - day).count();
    return Fields{static_cast<int>(ymd.year()), static_cast<int>(unsigned(ymd.month())),
                  static_cast<int>(unsigned(ymd.day())), static_cast<int>(minutes / 60),
                  static_cast<int>(minutes % 60)};
}

// A day past the month's end would run on with its hour kept, 29 February 2029 12:00 becoming 1
// March 12:00. FirstTickAtOrAfter therefore deals with such dates before calling this.
Seconds ToSeconds(int year, int month, int day, int hour, int minute, int second) {
    const chr::sys_days d{chr::year{year} / chr::month{static_cast<unsigned>(month)} /
                          chr::day{static_cast<unsigned>(day)}};
    return d + chr::hours{hour} + chr::minutes{minute} + chr::seconds{second};
}

// 20 November 2027 is a Saturday, so the workday schedule begins on a day its own flags exclude.
std::vector<Schedule> SampleSchedules() {
    constexpr std::array<bool, 7> kEveryDay = {true, true, true, true, true, true, true};
    constexpr std::array<bool, 7> kWorkdays = {true, true, true, true, true, false, false};
    return {
        {"taeglich", Kind::Program, kDays, 1, {2027, 11, 20, 8, 0}, kEveryDay},
        {"werktags", Kind::Program, kDays, 1, {2027, 11, 20, 7, 45}, kWorkdays},
        {"stuendlich", Kind::Program, kHours, 1, {2027, 11, 30, 22, 10}, kEveryDay},
        {"monatlich", Kind::Message, kMonths, 1, {2028, 1, 31, 9, 15}, kEveryDay},
        {"jaehrlich", Kind::Message, kYears, 1, {2024, 2, 29, 12, 0}, kEveryDay},
        {"90 Minuten", Kind::Program, kMinutes, 90, {2027, 11, 29, 23, 0}, kEveryDay},
    };
}

// The name ends the command under which runs are logged and looked up, so the three must differ.
std::string ModeName(CatchUp mode) {
    switch (mode) {
        case CatchUp::All:
            return "alle";
        case CatchUp::Last:
            return "letzte";
        default:
            return "keine";
    }
}

std::vector<Fields> PredictRuns(const Schedule& schedule, CatchUp mode,
                                const std::vector<Period>& periods) {
    const std::vector<Fields> moments = ScheduledMoments(schedule, FieldsOf(periods.back().end));
    std::vector<Fields> runs;
    // The position and the last tick carry over from period to period, so moments missed during a
    // gap are still waiting at the next start.
    std::size_t next = 0;
    std::optional<Seconds> lastTick;
    for (const Period& p : periods) {
        if (mode == CatchUp::None) {
            // At a start the moments before the start, to the second, are dropped.
            const Fields begin = FieldsOf(p.begin);
            // A start at 08:00:00 keeps a moment at 08:00, but a start at 07:30:25 drops one at
            // 07:30.
            const bool atSecondZero = p.begin == chr::floor<chr::minutes>(p.begin);
            while (next < moments.size() &&
                   (moments[next] < begin || (moments[next] == begin && !atSecondZero))) {
                ++next;
            }
        }
        while (next < moments.size()) {
            Seconds t = std::max(FirstTickAtOrAfter(moments[next]), p.begin);
            // Four overdue moments at a start at 00:00:00 thus run at seconds 0, 1, 2 and 3, which
            // all give the same fields.
            if (lastTick && t <= *lastTick) {
                t = *lastTick + chr::seconds{1};  // one run per entry and tick
            }
            if (t >= p.end) {
                // The moment is not used up and stays for the next period.
                break;
            }
            const Fields tick = FieldsOf(t);
            if (mode == CatchUp::Last) {
                // One run stands for every moment up to this tick. The tick is never earlier than
                // the current moment, so at least one is passed and the outer loop moves on.
                while (next < moments.size() && moments[next] <= tick) {
                    ++next;
                }
            } else {
                ++next;
            }
            lastTick = t;
            // The weekday of the tick decides, not that of the moment: a Saturday moment caught up
            // on a Wednesday runs on a workday schedule. An excluded weekday still uses up the
            // moment and the tick.
            if (RunsOn(schedule.weekdays, DayOfWeek(t))) {
                runs.push_back(tick);
            }
        }
    }
    return runs;
}

SimulationResult Simulate(DispatchFixture& f, const std::vector<Schedule>& schedules,
                          const std::vector<Period>& periods) {
    const DateTime start = DateTimeOf(periods.front().begin);
    EntryList list;
    for (const Schedule& s : schedules) {
        for (const CatchUp mode : {CatchUp::All, CatchUp::Last, CatchUp::None}) {
            EntryFlags flags;
            flags.Weekdays = s.weekdays;
            flags.CatchUpAll = mode == CatchUp::All;
            flags.CatchUpLast = mode == CatchUp::Last;
            flags.CatchUpNone = mode == CatchUp::None;
            flags.IsMessage = s.kind == Kind::Message;
            flags.IsProgram = s.kind == Kind::Program;
            const std::string command = s.name + " " + ModeName(mode);
            list.Append(ScheduleEntry::Construct(command, command, s.first.hour, s.first.minute,
                                                 s.first.day, s.first.month, s.first.year, flags,
                                                 s.count, s.unit, start));
        }
    }
    // Saving first lets the first period load its entries from the file like the later ones.
    SaveEntryList(list, f.state.ListFilePath, f.boxes, f.cursors);

    SimulationResult result;
    for (const Period& p : periods) {
        // Changes that the dispatcher made in memory but did not save are dropped here, as at a
        // real restart.
        f.state.Entries = LoadEntryList(f.state.ListFilePath, DateTimeOf(p.begin));
        for (Seconds t = p.begin; t < p.end;) {
            const DateTime minute = DateTimeOf(chr::floor<chr::minutes>(t));
            f.Tick(DayOfWeek(t), minute);
            ++result.ticks;
            Seconds next = t + chr::seconds{1};
            // The minute of the next second is tested, so entries that catch up one run per tick
            // get consecutive seconds. Once nothing is due, the clock jumps to the earliest next
            // run, and the maximum keeps it from standing still or going back.
            if (!AnyDue(f.state.Entries, DateTimeOf(chr::floor<chr::minutes>(next)))) {
                const std::optional<Seconds> due = EarliestDue(f.state.Entries);
                next = due ? std::max(next, *due) : p.end;
            }
            t = next;
        }
    }

    // The log is read once, after the last period, so it has to span all restarts. Its order is
    // the order of the ticks, which lets each command's runs be compared directly with the
    // prediction.
    for (const std::string& line : f.LogLines()) {
        std::string command, dayName;
        Fields moment;
        // The weekday is checked only after a successful parse, because the moment is not usable
        // before that.
        if (!ParseLogLine(line, command, moment, dayName) ||
            dayName !=
                kDayNames[static_cast<std::size_t>(DayOfWeek(ToSeconds(
                    moment.year, moment.month, moment.day, moment.hour, moment.minute, 0)))]) {
            ++result.badLogLines;
            continue;
        }
        result.runs[command].push_back(moment);
    }
    return result;
}

}  // namespace klw::testing
