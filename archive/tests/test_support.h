#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "arc/kinds.h"
#include "image_builder.h"

namespace arc::test {

// Every kind allowed, every self-extractor row tried.
inline constexpr KindSettings kEveryKind{kAllKinds, kAllKinds};

inline constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// Sets the local time zone for the life of the object.
class TimeZone {
  public:
    explicit TimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) {
            old_ = old;
        }
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

  private:
    std::optional<std::string> old_;
};

inline std::string Fixture(const char* name) {
    return std::string(ARC_FIXTURE_DIR) + "/" + name;
}

}  // namespace arc::test
