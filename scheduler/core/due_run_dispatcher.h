#pragma once

#include <string>
#include <string_view>

#include "platform.h"
#include "scheduler_state.h"

namespace klw {

// Message entries are shown only while at most this many dispatcher calls (the outer tick and
// the ticks of the boxes it has open) are in progress, the new box included. A due message
// entry beyond that is passed over untouched and shown on a later tick.
inline constexpr int kMaxMessageBoxNesting = 8;

// A call that finds this many calls in progress around it opens no box at all: program entries
// still run, advance, log and save at any depth, but a failed start, log line or save is then
// only logged (a save is given up, the next one writes the list). Program entries are not held
// back by the message limit, and a failing one opens a box too; this keeps the nesting bounded
// however many failing runs are due while nobody answers.
inline constexpr int kMaxDispatchNesting = 16;

inline constexpr const char* kMessageCaption = "Klockwarden - Nachricht";
inline constexpr const char* kExecutionErrorCaption = "Klockwarden - Ausf\xFChrungsfehler";

// The text for a program start failure code (below 32).
std::string StartFailureText(unsigned code);

// "Befehl: ", the command line, two CR characters, then the failure text.
std::string ExecutionErrorText(std::string_view commandLine, unsigned code);

// How a call of RunDueEntries ended: every entry looked at, or paused when its time slice was
// used up, with entries after the last one run still to look at.
enum class Dispatch { Finished, Paused };

// Runs the entries due at the minute of `now` (its seconds are not used), in list order: each
// due entry's next run moves on (for "letzte" past the moment), and if the weekday flag of the
// day of week is set its program is started or its message shown, a run line is logged and the
// list is saved. Re-entered from the ticks of its own boxes. After the first run that ends with
// the state's SliceBudget used up it pauses, so the caller can let the events in (the icon's
// repaint, a double click) and call again for the rest; entries not yet run are still due then.
// Once the program ends (Ending) it starts nothing more.
Dispatch RunDueEntries(SchedulerState& state, const LocalMoment& now);

// More time than this between two ticks (or the clock going back) is a clock jump: a suspend and
// resume, the clock set by hand. A tick that comes late because the program was busy is none,
// as the time is counted from the end of the tick before.
inline constexpr std::int64_t kClockJumpSeconds = 60;

// A reading of the clock as the tick compares it with the last one.
TickReading ReadingOf(const LocalMoment& now);

// The timer's tick: reads the clock and runs the due entries. After a clock jump the entries
// are first caught up as at a start (CatchUpAtStart), so "keine" entries do not replay the runs
// that fell into the gap, while "alle" and "letzte" make them up as after a start. When the wall
// clock steps on further than the time that passed (summer time begins, a zone further east is
// set), the moments it skipped are caught up by mode as well: "keine" entries run once for them
// (CatchUpWallStep), "letzte" once, "alle" for each. A step back repeats nothing: the next runs
// stay where they are. Returns how RunDueEntries ended; the caller calls again at once when it
// paused.
Dispatch RunTick(SchedulerState& state);

}  // namespace klw
