#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform.h"

namespace klw::testing {

// Records every box; answers from a queue (default: OK, or Cancel for a retry box). While a box
// is "open", onShow runs, which lets a test re-enter the caller as a modal loop's tick would.
class RecordingBoxes : public MessageBoxService {
  public:
    struct Box {
        std::string text;
        std::string caption;
        unsigned style = 0;
        int depth = 0;  // boxes open around this one
    };

    int Show(std::string_view text, std::string_view caption, unsigned style) override;

    std::vector<Box> shown;
    std::deque<int> answers;
    std::function<void(const Box&)> onShow;

  private:
    int open_ = 0;
};

class RecordingCursors : public CursorService {
  public:
    void Set(CursorShape shape) override { shapes.push_back(shape); }
    std::vector<CursorShape> shapes;
};

// A clock that reads what it is set to. Its seconds since 1970 count on with the fields, less
// the zone's offset: a clock whose wall time steps by an hour while its seconds move by one is
// `now` moved on by an hour and a second and `utcOffset` by an hour (summer time begins).
class FixedClock : public ClockService {
  public:
    LocalMoment Now(bool withSeconds) override;
    DateTime now;
    int weekday = 0;
    std::int64_t utcOffset = 0;  // seconds east of UTC
};

class RecordingStarter : public ProgramStarter {
  public:
    unsigned Start(std::string_view commandLine, int showMode) override;
    struct Call {
        std::string commandLine;
        int showMode;
    };
    std::vector<Call> calls;
    unsigned result = 33;
    std::map<std::string, unsigned, std::less<>> resultFor;     // by command line, before `result`
    std::function<void(std::string_view commandLine)> onStart;  // while the start runs
};

}  // namespace klw::testing
