#include "test_doubles.h"

namespace klw::testing {

int RecordingBoxes::Show(std::string_view text, std::string_view caption, unsigned style) {
    // The depth is taken before the count rises: the outermost box gets 0, one shown from its
    // onShow gets 1.
    Box box{std::string(text), std::string(caption), style, open_};
    shown.push_back(box);
    ++open_;
    if (onShow) {
        // Passes the local copy, since a nested Show may reallocate `shown`.
        onShow(box);
    }
    --open_;
    if (!answers.empty()) {
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    return (style & 0x0F) == mb::kRetryCancel ? mb::kIdCancel : mb::kIdOk;
}

LocalMoment FixedClock::Now(bool withSeconds) {
    // Wall time 01:00:00 with an offset of 3600 counts as 00:00:00 UTC.
    const std::int64_t seconds =
        ((DayNumber(now.Day, now.Month, now.Year) * 24 + now.Hour) * 60 + now.Minute) * 60 +
        now.Second - utcOffset;
    LocalMoment m{now, weekday, seconds};
    if (!withSeconds) {
        m.moment.Second = 0;
    }
    return m;
}

unsigned RecordingStarter::Start(std::string_view commandLine, int showMode) {
    calls.push_back({std::string(commandLine), showMode});
    if (onStart) {
        onStart(commandLine);
    }
    const auto found = resultFor.find(commandLine);
    return found != resultFor.end() ? found->second : result;
}

}  // namespace klw::testing
