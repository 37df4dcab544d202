/*
 * Turns the end signals into a callback on the event loop: one set is first blocked, then read
 * through a descriptor that a notifier watches.
 */
#include "end_signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace klw {
namespace {

sigset_t EndSignalSet() {
    sigset_t set;
    ::sigemptyset(&set);
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        ::sigaddset(&set, sig);
    }
    return set;
}

}  // namespace

void BlockEndSignals() {
    const sigset_t set = EndSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

EndSignals::EndSignals(std::function<void()> onEnd) {
    const sigset_t set = EndSignalSet();
    // The signals must already be blocked, or their default action ends the process before they
    // can be read here.
    fd_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(
        notifier_.get(), &QSocketNotifier::activated, [this, onEnd = std::move(onEnd)] {
            signalfd_siginfo info{};
            bool any = false;
            // Reads until the non-blocking descriptor is empty, so SIGTERM and SIGINT pending
            // together give one onEnd call.
            while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                any = true;
            }
            if (any) {
                onEnd();
            }
        });
}

EndSignals::~EndSignals() {
    // The notifier goes first, so that it never watches a closed descriptor.
    notifier_.reset();
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace klw
