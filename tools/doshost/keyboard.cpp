#include "keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

namespace dos {
namespace {

// Time to wait for the rest of an escape sequence after an ESC byte; terminals send a sequence in
// one piece, so only a lone Esc key waits this long.
constexpr int kSequenceWaitMs = 30;
// The terminal is asked at most this often whether a key came; a search asks before every entry.
constexpr std::int64_t kPollIntervalNs = 1'000'000;
// A wait for a key while the program is in the background looks this often whether it has become
// the foreground job: a shell's fg sends no signal to a job that was not stopped.
constexpr int kForegroundCheckMs = 100;
constexpr std::size_t kLongestSequence = 32;
constexpr int kUnknownExtended = 0xFF;

// Second codes of the BIOS for the keys that escape sequences name.
constexpr int kUp = 72, kDown = 80, kRight = 77, kLeft = 75, kHome = 71, kEnd = 79;
constexpr int kInsert = 82, kDelete = 83, kPageUp = 73, kPageDown = 81, kShiftTab = 15;
constexpr int kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65, kF8 = 66,
              kF9 = 67, kF10 = 68, kF11 = 133, kF12 = 134;

struct KeyOfFinal {
    char final_byte;
    int scan;
};
struct KeyOfNumber {
    int number;
    int scan;
};

// ESC [ final and ESC O final (xterm's normal and application modes).
constexpr KeyOfFinal kFinalKeys[] = {
    {'A', kUp},       {'B', kDown}, {'C', kRight}, {'D', kLeft}, {'H', kHome}, {'F', kEnd},
    {'Z', kShiftTab}, {'P', kF1},   {'Q', kF2},    {'R', kF3},   {'S', kF4},
};
// ESC [ number ~, the VT220 keys; 1 and 4 are home and end of the Linux console, 7 and 8 rxvt's.
constexpr KeyOfNumber kTildeKeys[] = {
    {1, kHome}, {2, kInsert}, {3, kDelete}, {4, kEnd},  {5, kPageUp}, {6, kPageDown}, {7, kHome},
    {8, kEnd},  {11, kF1},    {12, kF2},    {13, kF3},  {14, kF4},    {15, kF5},      {17, kF6},
    {18, kF7},  {19, kF8},    {20, kF9},    {21, kF10}, {23, kF11},   {24, kF12},
};
// ESC [ [ letter: F1 to F5 of the Linux console.
constexpr KeyOfFinal kLinuxConsoleKeys[] = {
    {'A', kF1}, {'B', kF2}, {'C', kF3}, {'D', kF4}, {'E', kF5},
};

int ScanOf(std::span<const KeyOfFinal> table, char final_byte) {
    for (const KeyOfFinal& key : table) {
        if (key.final_byte == final_byte) {
            return key.scan;
        }
    }
    return kUnknownExtended;
}

int ScanOf(std::span<const KeyOfNumber> table, int number) {
    for (const KeyOfNumber& key : table) {
        if (key.number == number) {
            return key.scan;
        }
    }
    return kUnknownExtended;
}

// Scan code of a control sequence ESC [ params final.
int ScanOfCsi(std::string_view params, char final_byte) {
    if (final_byte != '~') {
        return ScanOf(kFinalKeys, final_byte);
    }
    int number = 0;
    for (const char c : params) {
        if (c < '0' || c > '9') {
            break;  // modifiers (";5") do not change the key
        }
        number = number * 10 + (c - '0');
        if (number > 1000) {
            return kUnknownExtended;
        }
    }
    return ScanOf(kTildeKeys, number);
}

DecodedKey Key(std::size_t used, std::vector<int> codes) {
    return DecodedKey{used, std::move(codes)};
}

std::int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The terminal's modes, shared with the signal handlers (which can reach no object): the one to
// give back and the one the keyboard set. Only async-signal-safe calls touch them.
struct TerminalModes {
    int fd = -1;
    termios given{};  // the mode the keyboard found, to give back
    termios ours{};   // the mode the keyboard set, as the terminal took it
    volatile sig_atomic_t ours_on = 0;
    volatile sig_atomic_t continues = 0;  // counts the SIGCONTs: the terminal may show other output
};
TerminalModes g_modes;

bool SameMode(const termios& a, const termios& b) {
    if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag ||
        a.c_lflag != b.c_lflag) {
        return false;
    }
    for (std::size_t i = 0; i < NCCS; ++i) {
        if (a.c_cc[i] != b.c_cc[i]) {
            return false;
        }
    }
    return true;
}

bool InForeground(int fd) {
    return tcgetpgrp(fd) == getpgrp();
}

// Sets the key mode when the program is the terminal's foreground job. A background job leaves
// the terminal alone: setting a mode would stop it, and its keys belong to the foreground.
void TakeUpKeyMode() {
    const int fd = g_modes.fd;
    termios now{};
    if (fd < 0 || !InForeground(fd) || tcgetattr(fd, &now) != 0) {
        return;
    }
    if (g_modes.ours_on != 0 && SameMode(now, g_modes.ours)) {
        return;  // stopped and continued without giving it up (SIGSTOP)
    }
    termios mode = now;
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &mode) != 0 || tcgetattr(fd, &g_modes.ours) != 0) {
        return;
    }
    g_modes.given = now;
    g_modes.ours_on = 1;
}

// Gives the found mode back, unless another program changed the mode since the keyboard set it.
void GiveBackKeyMode() {
    const int fd = g_modes.fd;
    if (fd < 0 || g_modes.ours_on == 0) {
        return;
    }
    g_modes.ours_on = 0;
    termios now{};
    if (InForeground(fd) && tcgetattr(fd, &now) == 0 && SameMode(now, g_modes.ours)) {
        tcsetattr(fd, TCSANOW, &g_modes.given);
    }
}

// The signals whose default action ends the program (signal(7): "Term" and "Core"), besides the
// real-time ones.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
// Faults: raised by the kernel at an instruction, which faults again when the handler returns.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// What the keyboard found for each signal it handles, to put back.
struct Handlers {
    std::array<struct sigaction, NSIG> previous{};
    std::array<bool, NSIG> installed{};
    // The handled signals but the faults: blocked while the modes change, in the program and in
    // the handlers (a fault that comes while it is blocked would end the program at once).
    sigset_t blocked{};
};
Handlers g_handlers;

bool IsFault(int sig) {
    for (const int fault : kFaultSignals) {
        if (fault == sig) {
            return true;
        }
    }
    return false;
}

// Gives the mode back, then lets the signal do what it did before the keyboard came: end the
// program, or reach the handler that was there (a sanitizer's report).
void GiveBackAndEnd(int sig, siginfo_t* info, void*) {
    const int saved_errno = errno;
    GiveBackKeyMode();
    sigaction(sig, &g_handlers.previous[static_cast<std::size_t>(sig)], nullptr);
    if (!IsFault(sig) || info == nullptr || info->si_code <= 0) {
        // Sent by a process or the terminal: again, pending while this handler blocks it, and
        // delivered as it returns. A fault of the kernel's comes again from its instruction.
        raise(sig);
    }
    errno = saved_errno;
}

void TakeUpOnContinue(int, siginfo_t*, void*);
void GiveBackAndStop(int, siginfo_t*, void*);

void Install(int sig, void (*handler)(int, siginfo_t*, void*)) {
    struct sigaction action {};
    action.sa_sigaction = handler;
    action.sa_mask = g_handlers.blocked;
    action.sa_flags = SA_SIGINFO;  // no restart: a wait for a key looks again at the mode
    sigaction(sig, &action, nullptr);
}

void GiveBackAndStop(int, siginfo_t*, void*) {
    const int saved_errno = errno;
    GiveBackKeyMode();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);  // pending while this handler blocks it
    sigset_t stop{};
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the program stops here until it is continued
    Install(SIGTSTP, GiveBackAndStop);
    errno = saved_errno;
}

void TakeUpOnContinue(int, siginfo_t*, void*) {
    const int saved_errno = errno;
    TakeUpKeyMode();
    g_modes.continues = g_modes.continues + 1;
    errno = saved_errno;
}

// The signals the keyboard handles: those that end the program, the stop from the terminal
// (Ctrl-Z) and the continue.
std::vector<int> HandledSignals() {
    std::vector<int> signals(std::begin(kEndingSignals), std::end(kEndingSignals));
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
        signals.push_back(sig);
    }
    signals.push_back(SIGTSTP);
    signals.push_back(SIGCONT);
    return signals;
}

void FillBlockedSet() {
    sigemptyset(&g_handlers.blocked);
    for (const int sig : HandledSignals()) {
        if (!IsFault(sig)) {
            sigaddset(&g_handlers.blocked, sig);
        }
    }
}

// Installs the keyboard's handlers. A signal the program was started to ignore (nohup, a shell
// without job control) stays ignored; a handler that was there (a sanitizer's) is reached after
// the mode has gone back.
void InstallHandlers() {
    for (const int sig : HandledSignals()) {
        const auto i = static_cast<std::size_t>(sig);
        sigaction(sig, nullptr, &g_handlers.previous[i]);
        g_handlers.installed[i] = g_handlers.previous[i].sa_handler != SIG_IGN || sig == SIGCONT;
        if (g_handlers.installed[i]) {
            Install(sig, sig == SIGTSTP   ? GiveBackAndStop
                         : sig == SIGCONT ? TakeUpOnContinue
                                          : GiveBackAndEnd);
        }
    }
}

void RemoveHandlers() {
    for (std::size_t i = 0; i < g_handlers.installed.size(); ++i) {
        if (g_handlers.installed[i]) {
            sigaction(static_cast<int>(i), &g_handlers.previous[i], nullptr);
            g_handlers.installed[i] = false;
        }
    }
}

// Keeps the handled signals (but the faults) from arriving while the program itself changes the
// modes.
class BlockedSignals {
  public:
    BlockedSignals() { sigprocmask(SIG_BLOCK, &g_handlers.blocked, &previous_); }
    ~BlockedSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    BlockedSignals(const BlockedSignals&) = delete;
    BlockedSignals& operator=(const BlockedSignals&) = delete;

    // The mask from before, under which a wait lets the signals in.
    const sigset_t& previous() const { return previous_; }

  private:
    sigset_t previous_{};
};

// The output goes to the controlling terminal of this program's session.
bool IsControllingTerminal(int fd) {
    return isatty(fd) == 1 && tcgetsid(fd) == getsid(0);
}

}  // namespace

std::optional<DecodedKey> DecodeKey(std::string_view bytes, bool complete) {
    if (bytes.empty()) {
        return std::nullopt;
    }
    const auto byte = static_cast<unsigned char>(bytes[0]);
    if (byte != kEscape) {
        return Key(1, {byte == 0x7F ? 8 : byte});  // the terminal's DEL is the DOS backspace
    }
    if (bytes.size() == 1) {
        if (!complete) {
            return std::nullopt;
        }
        return Key(1, {kEscape});
    }
    const char second = bytes[1];
    if (second == '\x1b') {
        return Key(1, {kEscape});
    }
    if (second == 'O') {
        if (bytes.size() < 3) {
            if (!complete) {
                return std::nullopt;
            }
            return Key(2, {kExtended, 'O'});  // Alt+O
        }
        return Key(3, {kExtended, ScanOf(kFinalKeys, bytes[2])});
    }
    if (second != '[') {
        return Key(2, {kExtended, static_cast<unsigned char>(second)});  // Alt + a character
    }
    if (bytes.size() > 2 && bytes[2] == '[') {
        if (bytes.size() < 4) {
            if (!complete) {
                return std::nullopt;
            }
            return Key(3, {kExtended, kUnknownExtended});
        }
        return Key(4, {kExtended, ScanOf(kLinuxConsoleKeys, bytes[3])});
    }
    // Parameter and intermediate bytes up to a final byte 0x40-0x7E.
    std::size_t pos = 2;
    while (pos < bytes.size() && pos < kLongestSequence) {
        const auto c = static_cast<unsigned char>(bytes[pos]);
        if (c >= 0x40 && c <= 0x7E) {
            const std::string_view params = bytes.substr(2, pos - 2);
            return Key(pos + 1, {kExtended, ScanOfCsi(params, static_cast<char>(c))});
        }
        if (c < 0x20 || c > 0x3F) {
            break;  // not a sequence byte: the sequence was cut off
        }
        ++pos;
    }
    if (pos >= bytes.size() && pos < kLongestSequence && !complete) {
        return std::nullopt;
    }
    return Key(pos, {kExtended, kUnknownExtended});
}

Keyboard::Keyboard(int output_fd) {
    if (!IsControllingTerminal(output_fd)) {
        return;
    }
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    FillBlockedSet();
    const BlockedSignals blocked;
    fd_ = fd;
    g_modes.fd = fd;
    g_modes.ours_on = 0;
    shown_continues_ = g_modes.continues;
    away_ = !InForeground(fd);
    InstallHandlers();
    TakeUpKeyMode();
}

Keyboard::~Keyboard() {
    Close();
}

void Keyboard::Close() {
    if (fd_ < 0) {
        return;
    }
    const BlockedSignals blocked;
    GiveBackKeyMode();
    RemoveHandlers();
    g_modes.fd = -1;
    close(fd_);
    fd_ = -1;
}

Keyboard::Fill Keyboard::FillBuffer(int timeout_ms) {
    if (fd_ < 0) {
        return Fill::Gone;
    }
    pollfd p{fd_, POLLIN, 0};
    const int ready = poll(&p, 1, timeout_ms);
    if (ready < 0) {
        return errno == EINTR ? Fill::Nothing : Fill::Gone;
    }
    if (ready == 0) {
        return Fill::Nothing;
    }
    std::array<char, 256> chunk{};
    bool got = false;
    for (;;) {
        const ssize_t n = read(fd_, chunk.data(), chunk.size());
        if (n > 0) {
            bytes_.append(chunk.data(), static_cast<std::size_t>(n));
            got = true;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // All there was, or a stop or continue came between: the caller looks again.
            return got ? Fill::Bytes : Fill::Nothing;
        }
        // End of file or an error with nothing read: the terminal hung up.
        if (got) {
            return Fill::Bytes;
        }
        Close();
        return Fill::Gone;
    }
}

Keyboard::Fill Keyboard::WaitForBytes() {
    {
        // A stop or continue between the look at the count and the wait would not end the
        // wait: the signals stay blocked from the look until the wait lets them in.
        const BlockedSignals blocked;
        if (shown_continues_ != g_modes.continues) {
            return Fill::Nothing;
        }
        pollfd p{fd_, POLLIN, 0};
        if (ppoll(&p, 1, nullptr, &blocked.previous()) < 0) {
            // A signal: the caller looks at the terminal again before it reads.
            return errno == EINTR ? Fill::Nothing : Fill::Gone;
        }
    }
    return FillBuffer(0);
}

bool Keyboard::DecodeBuffered(bool complete) {
    const std::optional<DecodedKey> key = DecodeKey(bytes_, complete);
    if (!key) {
        return false;
    }
    bytes_.erase(0, key->used);
    codes_.insert(codes_.end(), key->codes.begin(), key->codes.end());
    return true;
}

bool Keyboard::HoldsTerminal() {
    // A stop the program cannot see (SIGSTOP) leaves the key mode on; continued in the
    // background, the program still must not read.
    if (fd_ < 0) {
        return false;
    }
    if (!InForeground(fd_)) {
        away_ = true;
        return false;
    }
    if (g_modes.ours_on == 0) {
        const BlockedSignals blocked;
        TakeUpKeyMode();
    }
    return g_modes.ours_on != 0;
}

bool Keyboard::KeyPressed() {
    if (!codes_.empty() || !bytes_.empty()) {
        return true;
    }
    if (fd_ < 0) {
        return false;
    }
    const std::int64_t now = NowNs();
    if (now - last_poll_ns_ < kPollIntervalNs) {
        return false;
    }
    last_poll_ns_ = now;
    if (!HoldsTerminal()) {
        return false;
    }
    FillBuffer(0);
    return !bytes_.empty();
}

int Keyboard::ReadKey(const std::function<void()>& on_return) {
    while (codes_.empty()) {
        if (bytes_.empty()) {
            if (fd_ < 0) {
                return kNoKey;
            }
            if (!HoldsTerminal()) {
                // In the background the keys belong to the foreground job: the wait reads
                // nothing (a read would stop the program, racing with the shell's fg) and looks
                // again after a while or a signal.
                if (tcgetpgrp(fd_) < 0) {
                    Close();  // the terminal has gone
                    return kNoKey;
                }
                poll(nullptr, 0, kForegroundCheckMs);
                continue;
            }
            if (away_ || shown_continues_ != g_modes.continues) {
                // Back after a stop or from the background: the shell wrote to the terminal.
                away_ = false;
                shown_continues_ = g_modes.continues;
                if (on_return) {
                    on_return();
                }
            }
            if (WaitForBytes() == Fill::Gone) {
                return kNoKey;
            }
            continue;
        }
        if (!DecodeBuffered(false)) {
            FillBuffer(kSequenceWaitMs);
            if (!DecodeBuffered(false)) {
                DecodeBuffered(true);
            }
        }
    }
    const int code = codes_.front();
    codes_.pop_front();
    return code;
}

void Keyboard::DiscardKeys() {
    codes_.clear();
    bytes_.clear();
    while (FillBuffer(0) == Fill::Bytes) {
        bytes_.clear();
    }
}

}  // namespace dos
