#include "keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <utility>

namespace dos {
namespace {

// Time to wait for the rest of an escape sequence after an ESC byte; terminals send a sequence in
// one piece, so only a lone Esc key waits this long.
constexpr int kSequenceWaitMs = 30;
// The terminal is asked at most this often whether a key came; a search asks before every entry.
constexpr std::int64_t kPollIntervalNs = 1'000'000;
constexpr std::size_t kLongestSequence = 32;
constexpr int kUnknownExtended = 0xFF;

std::int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The terminal mode to restore when a signal ends the program. A signal handler can reach no
// object, so this one piece of state is global.
struct SavedTerminal {
    volatile sig_atomic_t active = 0;
    int fd = -1;
    termios mode{};
};
SavedTerminal g_saved_terminal;

constexpr std::array<int, 5> kEndingSignals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE};

void RestoreTerminalAndDie(int sig) {
    if (g_saved_terminal.active != 0) {
        tcsetattr(g_saved_terminal.fd, TCSANOW, &g_saved_terminal.mode);
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Second codes of the BIOS for the keys an escape sequence names.
int ScanCodeOfFinal(char final_byte) {
    switch (final_byte) {
        case 'A':
            return 72;  // up
        case 'B':
            return 80;  // down
        case 'C':
            return 77;  // right
        case 'D':
            return 75;  // left
        case 'H':
            return 71;  // home
        case 'F':
            return 79;  // end
        case 'Z':
            return 15;  // shift+tab
        case 'P':
            return 59;  // F1
        case 'Q':
            return 60;  // F2
        case 'R':
            return 61;  // F3
        case 'S':
            return 62;  // F4
        default:
            return kUnknownExtended;
    }
}

int ScanCodeOfTilde(int number) {
    switch (number) {
        case 1:
        case 7:
            return 71;  // home
        case 2:
            return 82;  // insert
        case 3:
            return 83;  // delete
        case 4:
        case 8:
            return 79;  // end
        case 5:
            return 73;  // page up
        case 6:
            return 81;  // page down
        case 11:
            return 59;
        case 12:
            return 60;
        case 13:
            return 61;
        case 14:
            return 62;
        case 15:
            return 63;
        case 17:
            return 64;
        case 18:
            return 65;
        case 19:
            return 66;
        case 20:
            return 67;
        case 21:
            return 68;
        case 23:
            return 133;
        case 24:
            return 134;
        default:
            return kUnknownExtended;
    }
}

// Scan code of a control sequence ESC [ params final.
int ScanCodeOfCsi(std::string_view params, char final_byte) {
    if (final_byte != '~') {
        return ScanCodeOfFinal(final_byte);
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
    return ScanCodeOfTilde(number);
}

}  // namespace

std::size_t DecodeKey(std::string_view bytes, bool complete, std::vector<int>& codes) {
    codes.clear();
    if (bytes.empty()) {
        return 0;
    }
    const auto byte = static_cast<unsigned char>(bytes[0]);
    if (byte != kEscape) {
        codes.push_back(byte == 0x7F ? 8 : byte);  // the terminal's DEL is the DOS backspace
        return 1;
    }
    if (bytes.size() == 1) {
        if (!complete) {
            return 0;
        }
        codes.push_back(kEscape);
        return 1;
    }
    const char second = bytes[1];
    if (second == '\x1b') {
        codes.push_back(kEscape);
        return 1;
    }
    if (second == 'O') {
        if (bytes.size() < 3) {
            if (!complete) {
                return 0;
            }
            codes = {kExtended, 'O'};  // Alt+O
            return 2;
        }
        codes = {kExtended, ScanCodeOfFinal(bytes[2])};
        return 3;
    }
    if (second == '[') {
        // Parameter and intermediate bytes up to a final byte 0x40-0x7E; the Linux console's
        // function keys use ESC [ [ letter.
        std::size_t pos = 2;
        if (pos < bytes.size() && bytes[pos] == '[') {
            ++pos;
        }
        while (pos < bytes.size() && pos < kLongestSequence) {
            const auto c = static_cast<unsigned char>(bytes[pos]);
            if (c >= 0x40 && c <= 0x7E) {
                const std::string_view params = bytes.substr(2, pos - 2);
                codes = {kExtended, ScanCodeOfCsi(params, static_cast<char>(c))};
                return pos + 1;
            }
            if (c < 0x20 || c > 0x3F) {
                break;  // not a sequence byte: the sequence was cut off
            }
            ++pos;
        }
        if (pos >= bytes.size() && pos < kLongestSequence && !complete) {
            return 0;
        }
        codes = {kExtended, kUnknownExtended};
        return pos;
    }
    codes = {kExtended, static_cast<unsigned char>(second)};  // Alt + a character
    return 2;
}

Keyboard::Keyboard() {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    // A program in the background must not take its terminal's keys (nor be stopped for trying).
    if (tcgetpgrp(fd) != getpgrp() || tcgetattr(fd, &saved_) != 0) {
        close(fd);
        return;
    }
    termios mode = saved_;
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    g_saved_terminal.fd = fd;
    g_saved_terminal.mode = saved_;
    g_saved_terminal.active = 1;
    for (const int sig : kEndingSignals) {
        std::signal(sig, RestoreTerminalAndDie);
    }
    if (tcsetattr(fd, TCSANOW, &mode) != 0) {
        g_saved_terminal.active = 0;
        close(fd);
        return;
    }
    fd_ = fd;
}

Keyboard::~Keyboard() {
    Close();
}

void Keyboard::Close() {
    if (fd_ < 0) {
        return;
    }
    tcsetattr(fd_, TCSANOW, &saved_);
    g_saved_terminal.active = 0;
    for (const int sig : kEndingSignals) {
        std::signal(sig, SIG_DFL);
    }
    close(fd_);
    fd_ = -1;
}

bool Keyboard::FillBuffer(int timeout_ms) {
    if (fd_ < 0) {
        return false;
    }
    pollfd p{fd_, POLLIN, 0};
    int ready = 0;
    do {
        ready = poll(&p, 1, timeout_ms);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        return ready == 0;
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
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            return true;
        }
        // End of file or an error with nothing read: the terminal hung up.
        if (!got) {
            Close();
        }
        return got;
    }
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
    FillBuffer(0);
    return !bytes_.empty();
}

int Keyboard::ReadKey() {
    if (codes_.empty()) {
        while (bytes_.empty()) {
            if (!FillBuffer(-1)) {
                return kNoKey;
            }
        }
        std::vector<int> codes;
        std::size_t used = DecodeKey(bytes_, false, codes);
        if (used == 0) {
            FillBuffer(kSequenceWaitMs);
            used = DecodeKey(bytes_, false, codes);
            if (used == 0) {
                used = DecodeKey(bytes_, true, codes);
            }
        }
        bytes_.erase(0, used);
        codes_.insert(codes_.end(), codes.begin(), codes.end());
    }
    const int code = codes_.front();
    codes_.pop_front();
    return code;
}

void Keyboard::DiscardKeys() {
    codes_.clear();
    bytes_.clear();
    while (fd_ >= 0 && FillBuffer(0) && !bytes_.empty()) {
        bytes_.clear();
    }
}

}  // namespace dos
