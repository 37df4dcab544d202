#pragma once

// The date and time of a DOS stamp as both programs show them: "dd.mm.yy" and "hh:mm" (the
// seconds left out).

#include <cstdint>
#include <string>

#include "arc/text_forms.h"

namespace tools {

inline std::string DateText(std::uint32_t stamp) {
    const arc::UnpackedStamp s = arc::UnpackStamp(stamp);
    return arc::DatePicture("dd.mm.yy", s.Day, s.Month, s.Year);
}

inline std::string TimeText(std::uint32_t stamp) {
    const arc::UnpackedStamp s = arc::UnpackStamp(stamp);
    return arc::TimePicture("hh:mm", arc::TimeOfDay(s.Hour, s.Minute, 0));
}

}  // namespace tools
