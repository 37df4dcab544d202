#include "due_run_dispatcher.h"

#include <algorithm>

#include "list_file.h"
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

// Stands in for the boxes beyond the nesting cap: nothing is shown, as if the box could not be
// shown, which a retry box answers with giving up.
class HeldBackBoxes : public MessageBoxService {
  public:
    int Show(std::string_view, std::string_view, unsigned) override { return mb::kFailed; }
};

// What a run needs of its entry, copied before any box opens: the nested calls from the box's
// loop may run other entries, and the entry is not touched again after the run.
struct RunOrder {
    std::string command;
    bool isMessage = false;
    bool asIcon = false;
};

void RunMessage(SchedulerState& state, const RunOrder& order, const DateTime& moment,
                MessageBoxService& boxes) {
    const int answer = boxes.Show(order.command, kMessageCaption, mb::kIconInformation | mb::kOk);
    WriteRunLog(state, moment, order.command, true, answer == mb::kFailed, boxes);
}

void RunProgram(SchedulerState& state, const RunOrder& order, const DateTime& moment,
                MessageBoxService& boxes) {
    const unsigned result =
        state.Services.programs.Start(order.command, order.asIcon ? kShowMinNoActive : kShowNormal);
    const bool failed = result < 32;
    WriteRunLog(state, moment, order.command, false, failed, boxes);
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

void RunDueEntries(SchedulerState& state, int dayOfWeek, int day, int month, int year, int hour,
                   int minute) {
    const DepthGuard guard(state.DispatchDepth);
    const DateTime moment(day, month, year, hour, minute, 0);
    HeldBackBoxes heldBack;
    MessageBoxService& boxes =
        state.DispatchDepth > kMaxDispatchNesting ? heldBack : state.Services.boxes;

    const int count = state.Entries.Count();
    // The bound is checked again on every step: nothing the boxes' loops run should shrink the
    // list, but an index past its end must never be used.
    for (int index = 0; index < count && index < state.Entries.Count(); ++index) {
        ScheduleEntry& entry = state.Entries.At(index);
        if (Compare(moment, entry.NextRun) < 0 || entry.NextRun.IsZero()) {
            continue;
        }
        if (!entry.IsMessage && !entry.IsProgram) {
            continue;
        }
        if (entry.IsMessage && state.DispatchDepth > kMaxMessageBoxNesting) {
            continue;  // untouched, so still due on a later tick
        }
        if (!entry.TryAdvance()) {
            continue;  // it would be due again at every tick
        }
        if (entry.CatchUpLast && entry.IntervalUnit != kOnce) {
            entry.SkipThrough(moment);
        }
        if (!entry.RunsOnWeekday(dayOfWeek)) {
            continue;  // dropped; the schedule has moved on all the same
        }
        entry.LastRun = moment;

        // A damaged entry with both kinds set shows its text rather than starting it.
        const RunOrder order{entry.Command, entry.IsMessage, entry.AsIcon};
        if (order.isMessage) {
            RunMessage(state, order, moment, boxes);
        } else {
            RunProgram(state, order, moment, boxes);
        }
        SaveEntryList(state.Entries, state.ListFilePath, boxes, state.Services.cursors);
    }
}

void RunDueEntries(SchedulerState& state, const LocalMoment& now) {
    RunDueEntries(state, now.weekday, now.moment.Day, now.moment.Month, now.moment.Year,
                  now.moment.Hour, now.moment.Minute);
}

void RunTick(SchedulerState& state) {
    const LocalMoment now = state.Services.clock.Now(true);
    if (state.LastTickSeconds) {
        const std::int64_t gap = now.secondsSinceEpoch - *state.LastTickSeconds;
        if (gap > kClockJumpSeconds || gap < 0) {
            CatchUpAtStart(state.Entries, now.moment);
        }
    }
    state.LastTickSeconds = now.secondsSinceEpoch;
    RunDueEntries(state, now);
    // Time the tick itself took (its runs and saves, boxes whose own ticks came meanwhile) is no
    // gap between ticks.
    state.LastTickSeconds =
        std::max(*state.LastTickSeconds, state.Services.clock.Now(true).secondsSinceEpoch);
}

}  // namespace klw
