#include "due_run_dispatcher.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "list_save.h"
#include "run_log.h"

namespace klw {
namespace {

class DepthGuard {
  public:
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    ~DepthGuard() { --depth_; }

  private:
    int& depth_;
};

// What a run needs of its entry, copied before any box opens: the nested calls from the box's
// loop may run other entries, and the entry is not touched again after the run.
struct RunOrder {
    std::string command;
    bool isMessage = false;
    bool asIcon = false;
};

void Log(const SchedulerState& state, const RunOrder& order, const DateTime& moment, bool failed,
         MessageBoxService& boxes) {
    WriteRunLog(state.LogFilePath, state.Settings.KeepRunLog != 0, moment, order.command,
                order.isMessage, failed, boxes);
}

void RunMessage(SchedulerState& state, const RunOrder& order, const DateTime& moment,
                MessageBoxService& boxes) {
    const int answer = boxes.Show(order.command, kMessageCaption, mb::kIconInformation | mb::kOk);
    Log(state, order, moment, answer == mb::kFailed, boxes);
}

void RunProgram(SchedulerState& state, const RunOrder& order, const DateTime& moment,
                MessageBoxService& boxes) {
    const unsigned result =
        state.Services.programs.Start(order.command, order.asIcon ? kShowMinNoActive : kShowNormal);
    const bool failed = result < 32;
    Log(state, order, moment, failed, boxes);
    if (failed) {
        boxes.Show(ExecutionErrorText(order.command, result), kExecutionErrorCaption,
                   mb::kIconStop | mb::kOk);
    }
}

}  // namespace

std::string StartFailureText(unsigned code) {
    switch (code) {
        case 0:
            return "Zu wenig freier Speicher.";
        case 2:
            return "Datei nicht gefunden.";
        case 3:
            return "Pfad nicht gefunden.";
        case 5:
            return "Versuch, eine Task dynamisch einzubinden.";
        case 6:
            return "Bibliothek erfordert getrennte Datensegmente f\xFCr jede Task.";
        case 10:
            return "Falsche Windows-Version.";
        case 11:
            // Two halves joined as they are, hence the two blanks before "im".
            return std::string("Ung\xFCltige .EXE-Datei (Keine Windows-.EXE- Datei oder Fehler") +
                   "  im .EXE- Darstellungsformat).";
        case 12:
            return "OS/2-Anwendung.";
        case 13:
            return "DOS 4.0-Anwendung.";
        case 14:
            return "Unbekannter .EXE-Typ.";
        case 15:
            return std::string("Versuch, im Protected Mode (Standardmodus oder erweiterter ") +
                   "386-Modus) eine f\xFCr fr\xFChere Windows-Versionen erstellte .EXE-Datei zu "
                   "laden";
        default:
            return "Der Fehler mit der Nummer " + std::to_string(code) +
                   " ist nicht identifizierbar";
    }
}

std::string ExecutionErrorText(std::string_view commandLine, unsigned code) {
    std::string text = "Befehl: ";
    text += commandLine;
    text += "\r\r";  // single CR characters, which the box shows as line breaks
    text += StartFailureText(code);
    return text;
}

Dispatch RunDueEntries(SchedulerState& state, const LocalMoment& now) {
    if (state.Ending) {
        return Dispatch::Finished;
    }
    const DepthGuard guard(state.DispatchDepth);
    const auto sliceStart = std::chrono::steady_clock::now();
    const DateTime moment(now.moment.Day, now.moment.Month, now.moment.Year, now.moment.Hour,
                          now.moment.Minute, 0);
    HeldBackBoxes heldBack;
    MessageBoxService& boxes =
        state.DispatchDepth > kMaxDispatchNesting ? heldBack : state.Services.boxes;

    const int count = state.Entries.Count();
    // The bound is checked again on every step: nothing the boxes' loops run should shrink the
    // list, but an index past its end must never be used.
    for (int index = 0; index < count && index < state.Entries.Count(); ++index) {
        if (state.Ending) {
            return Dispatch::Finished;
        }
        const ScheduleEntry& probe = std::as_const(state.Entries).At(index);
        if (Compare(moment, probe.NextRun) < 0 || probe.NextRun.IsZero()) {
            continue;
        }
        if (!probe.IsMessage && !probe.IsProgram) {
            continue;
        }
        if (probe.IsMessage && state.DispatchDepth > kMaxMessageBoxNesting) {
            continue;  // untouched, so still due on a later tick
        }
        ScheduleEntry& entry = state.Entries.At(index);
        if (!entry.TryAdvance()) {
            continue;  // it would be due again at every tick
        }
        if (entry.CatchUpLast && entry.IntervalUnit != kOnce) {
            entry.SkipThrough(moment);
        }
        if (!entry.RunsOnWeekday(now.weekday)) {
            state.UnsavedChanges = true;  // dropped; the schedule has moved on all the same
            continue;
        }
        entry.LastRun = moment;

        // A damaged entry with both kinds set shows its text rather than starting it.
        const RunOrder order{entry.Command, entry.IsMessage, entry.AsIcon};
        if (order.isMessage) {
            RunMessage(state, order, moment, boxes);
        } else {
            RunProgram(state, order, moment, boxes);
        }
        SaveEntryList(state, boxes);
        if (index + 1 < count &&
            std::chrono::steady_clock::now() - sliceStart >= state.SliceBudget) {
            return Dispatch::Paused;
        }
    }
    return Dispatch::Finished;
}

TickReading ReadingOf(const LocalMoment& now) {
    const DateTime& t = now.moment;
    const std::int64_t wall =
        ((DayNumber(t.Day, t.Month, t.Year) * 24 + t.Hour) * 60 + t.Minute) * 60 + t.Second;
    return TickReading{now.secondsSinceEpoch, wall, t};
}

namespace {

// The wall clock stepped on further than the time that passed, by more than a clock jump's gap.
bool WallClockSteppedOn(const TickReading& last, const TickReading& now) {
    const std::int64_t real = now.realSeconds - last.realSeconds;
    return now.wallSeconds - last.wallSeconds - real > kClockJumpSeconds;
}

}  // namespace

Dispatch RunTick(SchedulerState& state) {
    ClockService& clock = state.Services.clock;
    const LocalMoment now = clock.Now(true);
    const TickReading start = ReadingOf(now);
    if (state.LastTick) {
        const std::int64_t gap = start.realSeconds - state.LastTick->realSeconds;
        if (gap > kClockJumpSeconds || gap < 0) {
            CatchUpAtStart(state.Entries, start.wall);
        } else if (WallClockSteppedOn(*state.LastTick, start)) {
            CatchUpWallStep(state.Entries, start.wall);
        }
    }
    state.LastTick = start;
    const Dispatch result = RunDueEntries(state, now);
    // Time the tick itself took (its runs and saves, boxes whose own ticks came meanwhile) is no
    // gap between ticks; a summer-time change meanwhile is a step all the same.
    const TickReading end = ReadingOf(clock.Now(true));
    if (end.realSeconds >= state.LastTick->realSeconds) {
        if (WallClockSteppedOn(*state.LastTick, end)) {
            CatchUpWallStep(state.Entries, end.wall);
        }
        state.LastTick = end;
    }
    return result;
}

}  // namespace klw
