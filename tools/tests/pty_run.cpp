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

PtyRun::PtyRun(const PtyOptions& options) {
    std::array<int, 2> go{}, out{};
    EXPECT_EQ(pipe(go.data()), 0);
    if (options.output_to_pipe) {
        EXPECT_EQ(pipe(out.data()), 0);
    }
    termios mode{};
    cfmakeraw(&mode);
    mode.c_lflag |= ISIG;
    mode.c_cc[VINTR] = 0x03;  // Ctrl-C
    mode.c_cc[VQUIT] = 0x1C;
    mode.c_cc[VSUSP] = 0x1A;  // Ctrl-Z
    mode.c_cc[VERASE] = 0x7F;
    mode.c_cc[VKILL] = 0x15;
    mode.c_cc[VEOF] = 0x04;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    if (options.canonical) {
        mode.c_iflag |= ICRNL;
        mode.c_lflag |= ICANON | ECHO | ECHOE | ECHOK;
    }
    winsize size{};
    size.ws_col = options.columns;
    size.ws_row = 24;
    pid_ = forkpty(&master_, nullptr, &mode, &size);
    if (pid_ == 0) {
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);  // the tests end programs with signals that dump
        close(go[1]);
        char c = 0;
        while (read(go[0], &c, 1) < 0) {
        }
        if (options.output_to_pipe) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
        }
        if (chdir(options.cwd.c_str()) != 0) {
            _exit(126);
        }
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
    terminal_.fd = master_;
    if (options.output_to_pipe) {
        close(out[1]);
        pipe_.fd = out[0];
    }
}

PtyRun::~PtyRun() {
    if (pid_ > 0 && !waited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(master_);
    if (pipe_.fd >= 0) {
        close(pipe_.fd);
    }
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

bool PtyRun::ReadSome(Stream& stream) {
    pollfd p{stream.fd, POLLIN, 0};
    if (poll(&p, 1, kSafetyMs) <= 0) {
        ADD_FAILURE() << "no output for a long time; so far: " << stream.output;
        return false;
    }
    std::array<char, 4096> chunk{};
    const ssize_t n = read(stream.fd, chunk.data(), chunk.size());
    if (n <= 0) {
        return false;  // the end of a pipe; on the terminal EIO once every program closed it
    }
    stream.output.append(chunk.data(), static_cast<std::size_t>(n));
    return true;
}

bool PtyRun::ReadUntil(Stream& stream, std::string_view text) {
    for (;;) {
        const std::size_t at = stream.output.find(text, stream.cursor);
        if (at != std::string::npos) {
            stream.cursor = at + text.size();
            return true;
        }
        if (!ReadSome(stream)) {
            return false;
        }
    }
}

bool PtyRun::ReadUntil(std::string_view text) {
    return ReadUntil(terminal_, text);
}

bool PtyRun::ReadPipeUntil(std::string_view text) {
    return ReadUntil(pipe_, text);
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
    while (ReadSome(terminal_)) {
    }
    Wait();
    return terminal_.output;
}

std::string PtyRun::FinishPipe() {
    while (ReadSome(pipe_)) {
    }
    Wait();
    return pipe_.output;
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

bool IsCanonicalWithEcho(const termios& mode) {
    return (mode.c_lflag & ICANON) != 0 && (mode.c_lflag & ECHO) != 0;
}

bool IsKeyMode(const termios& mode) {
    return (mode.c_lflag & (ICANON | ECHO)) == 0;
}

}  // namespace tools_test
