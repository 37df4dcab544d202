#include "local_clock.h"

#include <ctime>

namespace klw {

LocalMoment CurrentDateTime(bool withSeconds) {
    // localtime_r reads the zone once per process; tzset reads it again when TZ or the zone file
    // has changed since (glibc compares the file's identity, so this costs a stat).
    ::tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // A leap second (60) is shown as the last second of its minute.
    const int second = withSeconds ? (local.tm_sec > 59 ? 59 : local.tm_sec) : 0;
    return LocalMoment{DateTime(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                                local.tm_hour, local.tm_min, second),
                       local.tm_wday, static_cast<std::int64_t>(now)};
}

}  // namespace klw
