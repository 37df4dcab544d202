#pragma once

#include "platform.h"

namespace klw {

// The local date and time as the system clock reports them, with the day of week numbered
// 0 = Sunday. Second is 0 unless withSeconds (a minute-exact moment). The time zone is looked up
// again at every reading, so a change of /etc/localtime (a new zone set while the program runs)
// or of TZ is seen at the next reading.
LocalMoment CurrentDateTime(bool withSeconds);

class LocalClock : public ClockService {
  public:
    LocalMoment Now(bool withSeconds) override { return CurrentDateTime(withSeconds); }
};

}  // namespace klw
