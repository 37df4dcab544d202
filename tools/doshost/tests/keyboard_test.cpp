#include "keyboard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace dos {
namespace {

struct KeyCase {
    std::string bytes;
    bool complete;
    std::size_t used;  // 0: more bytes are needed, nothing decoded
    std::vector<int> codes;
};

// Terminal byte sequences and the BIOS key codes they stand for.
const KeyCase kKeys[] = {
    {"a", false, 1, {'a'}},
    {"yz", false, 1, {'y'}},
    {"\x7F", false, 1, {8}},
    {"\x1b", true, 1, {27}},
    {"\x1b", false, 0, {}},  // maybe the start of a sequence: wait for more
    {"", false, 0, {}},
    {"\x1b\x1b", false, 1, {27}},
    {"\x1b[A", false, 3, {0, 72}},     // up
    {"\x1b[Bq", false, 3, {0, 80}},    // down, then q
    {"\x1b[D", false, 3, {0, 75}},     // left
    {"\x1bOC", false, 3, {0, 77}},     // right in application mode
    {"\x1b[H", false, 3, {0, 71}},     // home
    {"\x1b[F", false, 3, {0, 79}},     // end
    {"\x1b[Z", false, 3, {0, 15}},     // shift+tab
    {"\x1bOP", false, 3, {0, 59}},     // F1
    {"\x1bOS", false, 3, {0, 62}},     // F4
    {"\x1b[1;2Q", false, 6, {0, 60}},  // shift+F2: the modifier does not change the key
    {"\x1b[11~", false, 5, {0, 59}},   // F1, old xterm
    {"\x1b[15~", false, 5, {0, 63}},   // F5
    {"\x1b[17~", false, 5, {0, 64}},   // F6
    {"\x1b[21~", false, 5, {0, 68}},   // F10
    {"\x1b[23~", false, 5, {0, 133}},  // F11
    {"\x1b[24~", false, 5, {0, 134}},  // F12
    {"\x1b[16~", false, 5, {0, 255}},  // no key has 16
    {"\x1b[1;5C", false, 6, {0, 77}},  // ctrl+right
    {"\x1b[2~", false, 4, {0, 82}},    // insert
    {"\x1b[3~", false, 4, {0, 83}},    // delete
    {"\x1b[5~", false, 4, {0, 73}},    // page up
    {"\x1b[6~", false, 4, {0, 81}},    // page down
    {"\x1b[1~", false, 4, {0, 71}},    // home, Linux console
    {"\x1b[4~", false, 4, {0, 79}},    // end, Linux console
    {"\x1b[[A", false, 4, {0, 59}},    // F1 of the Linux console
    {"\x1b[[E", false, 4, {0, 63}},    // F5 of the Linux console
    {"\x1b[[", false, 0, {}},
    {"\x1b[1", false, 0, {}},
    {"\x1b[1", true, 3, {0, 255}},
    {"\x1bx", false, 2, {0, 'x'}},  // Alt+x
    {"\x1bO", false, 0, {}},
    {"\x1bO", true, 2, {0, 'O'}},  // Alt+O
    {"\x1b[\x01", false, 2, {0, 255}},
    {"\x1b[99999999999~", false, 14, {0, 255}},
};

TEST(DecodeKey, EscapeSequencesAreOneExtendedKey) {
    for (const KeyCase& k : kKeys) {
        const std::optional<DecodedKey> key = DecodeKey(k.bytes, k.complete);
        ASSERT_EQ(key.has_value(), k.used != 0) << testing::PrintToString(k.bytes);
        if (key) {
            EXPECT_EQ(key->used, k.used) << testing::PrintToString(k.bytes);
            EXPECT_EQ(key->codes, k.codes) << testing::PrintToString(k.bytes);
        }
    }
}

TEST(DecodeKey, OverlongSequenceEndsAfterItsLimit) {
    const std::string bytes = "\x1b[" + std::string(100, '1');
    const std::optional<DecodedKey> key = DecodeKey(bytes, false);
    ASSERT_TRUE(key.has_value());
    EXPECT_GT(key->used, 0u);
    EXPECT_LE(key->used, 32u);
    EXPECT_EQ(key->codes, (std::vector<int>{0, 255}));
}

// In a new terminal: a job made in the background makes its keyboard there, is made the
// foreground job before it waits for a key, then writes whether the wait ran on_return. Runs in
// the forked session leader, which hands the terminal over as a shell's fg does.
[[noreturn]] void LeadAJobToTheForeground() {
    std::array<int, 2> made{}, moved{};
    if (pipe(made.data()) != 0 || pipe(moved.data()) != 0) {
        _exit(2);
    }
    const pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        Keyboard keyboard;
        char c = 0;
        if (write(made[1], "m", 1) != 1 || read(moved[0], &c, 1) != 1) {
            _exit(2);
        }
        std::puts("waiting");
        std::fflush(stdout);
        bool shown = false;
        const int key = keyboard.ReadKey([&shown] { shown = true; });
        std::printf("key %c shown %d.", key, shown ? 1 : 0);
        std::fflush(stdout);
        _exit(0);
    }
    setpgid(job, job);
    char c = 0;
    if (read(made[0], &c, 1) != 1) {
        _exit(2);
    }
    signal(SIGTTOU, SIG_IGN);
    if (tcsetpgrp(STDIN_FILENO, job) != 0 || write(moved[1], "f", 1) != 1) {
        _exit(2);
    }
    int status = 0;
    waitpid(job, &status, 0);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 3);
}

// Reads the terminal until `text` has come; false when it ends or stays silent for seconds.
bool ReadUntil(int master, std::string& output, const std::string& text) {
    while (output.find(text) == std::string::npos) {
        pollfd p{master, POLLIN, 0};
        std::array<char, 256> chunk{};
        if (poll(&p, 1, 10'000) <= 0) {
            return false;
        }
        const ssize_t n = read(master, chunk.data(), chunk.size());
        if (n <= 0) {
            return false;
        }
        output.append(chunk.data(), static_cast<std::size_t>(n));
    }
    return true;
}

// A program started in the background may be made the foreground job after it wrote a prompt
// and before it waits for the key: the shell wrote its fg line meanwhile, so the wait has the
// prompt shown again, as after a stop.
TEST(Keyboard, AWaitAfterComingToTheForegroundShowsWhatItWaitsForAgain) {
    termios mode{};
    cfmakeraw(&mode);
    int master = -1;
    const pid_t leader = forkpty(&master, nullptr, &mode, nullptr);
    ASSERT_GE(leader, 0);
    if (leader == 0) {
        LeadAJobToTheForeground();
    }
    std::string output;
    EXPECT_TRUE(ReadUntil(master, output, "waiting")) << output;
    EXPECT_EQ(write(master, "x", 1), 1);
    EXPECT_TRUE(ReadUntil(master, output, ".")) << output;
    EXPECT_NE(output.find("key x shown 1."), std::string::npos) << output;
    int status = 0;
    waitpid(leader, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    close(master);
}

}  // namespace
}  // namespace dos
