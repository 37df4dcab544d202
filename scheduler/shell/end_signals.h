#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace klw {

// SIGTERM (a logout, `kill`), SIGHUP (the terminal gone) and SIGINT (Ctrl+C) end the program as
// its menu's close does, from the event loop, so that no save is cut off midway. The signals are
// blocked from the start of main, before any thread exists (every thread inherits the mask), and
// read from a signalfd; the programs the scheduler starts get an empty mask.
void BlockEndSignals();

class EndSignals {
  public:
    // Calls onEnd from the event loop for each such signal.
    explicit EndSignals(std::function<void()> onEnd);
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;
    ~EndSignals();

  private:
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace klw
