#pragma once

// Services for the tools that run the dialogs without a user: boxes answer OK unseen, the
// cursor stays, the clock stands at 14:07:25 on Sunday, 3 March 1996, no program starts.

#include "platform.h"

namespace klw::sample {

class SilentBoxes : public MessageBoxService {
  public:
    int Show(std::string_view, std::string_view, unsigned) override { return mb::kIdOk; }
};

class StillCursor : public CursorService {
  public:
    void Set(CursorShape) override {}
};

class StoppedClock : public ClockService {
  public:
    LocalMoment Now(bool withSeconds) override {
        return {DateTime(3, 3, 1996, 14, 7, withSeconds ? 25 : 0), 0};
    }
};

// Starts nothing: the sample lists run no entry.
class NoPrograms : public ProgramStarter {
  public:
    unsigned Start(std::string_view, int) override { return 2; }
};

}  // namespace klw::sample
