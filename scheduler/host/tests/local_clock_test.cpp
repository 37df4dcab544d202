#include "local_clock.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>

namespace klw {
namespace {

// Read between two readings of the system clock that agree, so a second, month or year that
// turns meanwhile cannot make the comparison fail.
TEST(DateTimeClock, CurrentDateTimeIsTheLocalWallClock) {
    std::time_t before = 0;
    LocalMoment exact, minute;
    bool steady = false;
    for (int attempt = 0; attempt < 1000 && !steady; ++attempt) {
        before = std::time(nullptr);
        exact = CurrentDateTime(true);
        minute = CurrentDateTime(false);
        steady = std::time(nullptr) == before;
    }
    ASSERT_TRUE(steady) << "the clock never kept its second for three readings";
    std::tm local{};
    ::localtime_r(&before, &local);
    EXPECT_EQ(exact.moment, DateTime(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                                     local.tm_hour, local.tm_min, std::min(local.tm_sec, 59)));
    EXPECT_EQ(exact.weekday, local.tm_wday);
    EXPECT_EQ(exact.weekday, exact.moment.Weekday());  // within 1901..2099 they agree
    EXPECT_EQ(exact.secondsSinceEpoch, static_cast<std::int64_t>(before));
    DateTime sameMinute = exact.moment;
    sameMinute.Second = 0;
    EXPECT_EQ(minute.moment, sameMinute);
}

// Sets TZ for one test and puts the old value back.
class ZoneForTest {
  public:
    explicit ZoneForTest(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            old_ = old;
        }
        Set(zone);
    }
    ZoneForTest(const ZoneForTest&) = delete;
    ZoneForTest& operator=(const ZoneForTest&) = delete;
    ~ZoneForTest() {
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    void Set(const char* zone) { ::setenv("TZ", zone, 1); }

  private:
    std::optional<std::string> old_;
};

// Minutes of the day, from a reading.
int MinuteOfDay(const LocalMoment& m) {
    return m.moment.Hour * 60 + m.moment.Minute;
}

// A zone set while the program runs counts from the next reading on: the clock and the entries
// follow it without a restart. The zones are given as rules, so no zone file is needed.
TEST(LocalClock, FollowsANewTimeZoneAtTheNextReading) {
    ZoneForTest zone("UTC0");
    const LocalMoment before = CurrentDateTime(false);
    zone.Set("IST-5:30");
    const LocalMoment after = CurrentDateTime(false);
    ASSERT_LT(after.secondsSinceEpoch - before.secondsSinceEpoch, 30) << "the clock stood still";
    // Five and a half hours on, give or take the minute that may have turned between readings.
    const int shift = (MinuteOfDay(after) - MinuteOfDay(before) + 24 * 60) % (24 * 60);
    EXPECT_TRUE(shift == 330 || shift == 331) << shift;
}

}  // namespace
}  // namespace klw
