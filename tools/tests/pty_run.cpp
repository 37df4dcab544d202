/*
 * Runs a program on a pseudo-terminal and lets a test act as its user. The constructor forks a
 * child that blocks on a pipe until Start closes the write end, so keys can be typed and modes set
 * before the program exists. Output read from the master side gathers in one buffer, which
 * ReadUntil searches from a moving cursor and Finish returns whole. The exit code and signal are
 * valid only after Finish, which reaps the child.
 */
#include "pty_run.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <ctime>

namespace tools_test {

namespace {

// The terminal's mode at the start: raw, with the signals and editing keys of a shell's
// terminal, and with canonical input and echo where the options ask for them.
termios StartMode(bool canonical) {
    termios mode{};
    cfmakeraw(&mode);
    // cfmakeraw clears ISIG, and without it the control characters below would arrive as plain
    // bytes and raise no signal.
    mode.c_lflag |= ISIG;
    mode.c_cc[VINTR] = 0x03;  // Ctrl-C
    mode.c_cc[VQUIT] = 0x1C;
    mode.c_cc[VSUSP] = 0x1A;  // Ctrl-Z
    mode.c_cc[VERASE] = 0x7F;
    mode.c_cc[VKILL] = 0x15;
    mode.c_cc[VEOF] = 0x04;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    if (canonical) {
        mode.c_iflag |= ICRNL;
        mode.c_lflag |= ICANON | ECHO | ECHOE | ECHOK;
    }
    return mode;
}

}  // namespace

PtyRun::PtyRun(const PtyOptions& options) {
    std::array<int, 2> go{};
    EXPECT_EQ(pipe(go.data()), 0);
    termios mode = StartMode(options.canonical);
    winsize size{};
    size.ws_col = options.columns;
    size.ws_row = 24;
    pid_ = forkpty(&master_, nullptr, &mode, &size);
    if (pid_ == 0) {
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);  // the tests end programs with signals that dump
        // While the child held its own copy of the write end, the read below could never see end
        // of file.
        close(go[1]);
        char c = 0;
        // End of file returns 0 and ends the loop; only an error, such as an interrupted call,
        // repeats it.
        while (read(go[0], &c, 1) < 0) {
        }
        if (chdir(options.cwd.c_str()) != 0) {
            _exit(126);
        }
        // An ignored signal stays ignored across execve, so the default is restored here.
        signal(SIGPIPE, SIG_DFL);
        std::vector<char*> args;
        for (const std::string& a : options.argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        std::vector<std::string> env = options.env;
        std::vector<char*> envp;
        for (std::string& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    close(go[0]);
    go_ = go[1];
}

PtyRun::~PtyRun() {
    // After Wait the pid may belong to another process, so only an unreaped child is killed.
    if (pid_ > 0 && !waited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(master_);
    if (go_ >= 0) {
        close(go_);
    }
}

void PtyRun::Type(std::string_view keys) {
    EXPECT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

void PtyRun::Start() {
    close(go_);
    go_ = -1;
}

bool PtyRun::ReadSome() {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, kSafetyMs) <= 0) {
        ADD_FAILURE() << "no output for a long time; so far: " << output_;
        return false;
    }
    std::array<char, 4096> chunk{};
    const ssize_t n = read(master_, chunk.data(), chunk.size());
    if (n <= 0) {
        return false;  // EIO once every program closed the terminal
    }
    output_.append(chunk.data(), static_cast<std::size_t>(n));
    return true;
}

bool PtyRun::ReadUntil(std::string_view text) {
    for (;;) {
        // Searching the whole buffer from the cursor also finds text split over two reads, such as
        // "PAGER RE" and "ADY".
        const std::size_t at = output_.find(text, cursor_);
        if (at != std::string::npos) {
            cursor_ = at + text.size();
            return true;
        }
        if (!ReadSome()) {
            return false;
        }
    }
}

void PtyRun::Wait() {
    if (waited_) {
        return;
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

std::string PtyRun::Finish() {
    // Draining comes before waiting, because a program blocked on a full terminal buffer would
    // never exit.
    while (ReadSome()) {
    }
    Wait();
    return output_;
}

termios PtyRun::Mode() const {
    termios mode{};
    EXPECT_EQ(tcgetattr(master_, &mode), 0);
    return mode;
}

void PtyRun::SetMode(const termios& mode) const {
    EXPECT_EQ(tcsetattr(master_, TCSANOW, &mode), 0);
}

void PtyRun::PauseOneMs() {
    const timespec ms{0, 1'000'000};
    nanosleep(&ms, nullptr);
}

bool IsKeyMode(const termios& mode) {
    return (mode.c_lflag & (ICANON | ECHO)) == 0;
}

bool SameLocalModes(const termios& a, const termios& b) {
    // Control characters, output and control flags are not compared.
    return a.c_lflag == b.c_lflag && a.c_iflag == b.c_iflag;
}

}  // namespace tools_test
