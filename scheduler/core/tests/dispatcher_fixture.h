#pragma once

#include <string>
#include <vector>

#include "due_run_dispatcher.h"
#include "schedule_entry.h"
#include "scheduler_state.h"
#include "temp_dir.h"
#include "test_doubles.h"

namespace klw::testing {

enum class Kind { Program, Message, Neither };
enum class CatchUp { All, Last, None };

// An entry as the editor makes them, every weekday on; only the next run is set directly.
inline ScheduleEntry MakeEntry(const std::string& command, Kind kind, CatchUp mode, int unit,
                               int count, const DateTime& nextRun) {
    ScheduleEntry e;
    e.Description = command;
    e.Command = command;
    e.Weekdays.fill(true);
    e.CatchUpAll = mode == CatchUp::All;
    e.CatchUpLast = mode == CatchUp::Last;
    e.CatchUpNone = mode == CatchUp::None;
    e.IsProgram = kind == Kind::Program;
    e.IsMessage = kind == Kind::Message;
    e.IntervalCount = static_cast<std::int16_t>(count);
    e.IntervalUnit = static_cast<std::int16_t>(unit);
    e.FirstRun = nextRun;
    e.NextRun = nextRun;
    return e;
}

// The scheduler's state over doubles, with its files in a fresh directory and logging on.
struct DispatchFixture {
    TempDir dir;
    RecordingBoxes boxes;
    RecordingCursors cursors;
    FixedClock clock;
    RecordingStarter programs;
    SchedulerState state{Platform{clock, boxes, cursors, programs}};

    // The simulations save the list thousands of times; a memory file system (where there is
    // one) keeps each save's flush to disk from dominating their time.
    explicit DispatchFixture(
        const std::filesystem::path& base = std::filesystem::temp_directory_path())
        : dir(base) {
        state.ListFilePath = dir.File("KLOCKWRD.DAT");
        state.LogFilePath = dir.File("KLOCKWRD.LOG");
        state.Settings.KeepRunLog = 1;
        // Every due entry in one call, unless a test asks for slices.
        state.SliceBudget = std::chrono::steady_clock::duration::max();
    }

    void Tick(int dayOfWeek, const DateTime& t) {
        RunDueEntries(state, LocalMoment{t, dayOfWeek, 0});
    }

    // The run lines of the log, without header and line ends.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        const std::string text = ReadText(state.LogFilePath);
        std::size_t start = 0;
        for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos;
             start = end + 2) {
            lines.push_back(text.substr(start, end - start));
        }
        if (lines.size() >= 2) {
            lines.erase(lines.begin(), lines.begin() + 2);
        }
        return lines;
    }

    // Every save shows the wait cursor once.
    int Saves() const {
        int n = 0;
        for (const CursorShape s : cursors.shapes) {
            n += s == CursorShape::Wait ? 1 : 0;
        }
        return n;
    }
};

}  // namespace klw::testing
