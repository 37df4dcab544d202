// The built program's command line, run as a user runs it: without a display, so nothing it
// does here may need a window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

namespace {

struct RunResult {
    int exitCode = -1;
    std::string out, err;
};

RunResult RunKlockwrd(const std::vector<std::string>& arguments,
                      std::vector<std::string> environment) {
    std::array<int, 2> out{}, err{};
    if (pipe(out.data()) != 0 || pipe(err.data()) != 0) {
        return {};
    }
    std::vector<std::string> words = {KLOCKWRD_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv, envp;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    RunResult run;
    std::array<pollfd, 2> fds = {pollfd{out[0], POLLIN, 0}, pollfd{err[0], POLLIN, 0}};
    for (int open = 2; open > 0;) {
        poll(fds.data(), fds.size(), -1);
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char chunk[4096];
            const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? run.out : run.err).append(chunk, static_cast<std::size_t>(n));
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(KlockwrdProgram, CommandLineWithoutADisplay) {
    const std::vector<std::string> noDisplay = {"PATH=/usr/bin:/bin", "HOME=/nonexistent"};
    struct {
        std::vector<std::string> arguments;
        int exitCode;
        std::string outStart;
        std::string errStart;
    } const cases[] = {
        {{"--help"}, 0, "Aufruf: klockwrd [Optionen]\n", ""},
        {{"--version"}, 0, "klockwrd (Klockwarden) 1.20\n", ""},
        {{"--bitte"}, 2, "", "klockwrd: unbekannte Option \u201e--bitte\u201c\n"},
        {{}, 1, "", "Klockwarden braucht eine grafische Oberfl\u00e4che"},
    };
    for (const auto& c : cases) {
        const RunResult run = RunKlockwrd(c.arguments, noDisplay);
        const std::string what = c.arguments.empty() ? "(none)" : c.arguments.front();
        EXPECT_EQ(run.exitCode, c.exitCode) << what << "\n" << run.err;
        EXPECT_EQ(run.out.substr(0, c.outStart.size()), c.outStart) << what;
        EXPECT_EQ(run.err.substr(0, c.errStart.size()), c.errStart) << what;
        if (c.outStart.empty()) {
            EXPECT_EQ(run.out, "") << what;
        }
        if (c.errStart.empty()) {
            EXPECT_EQ(run.err, "") << what;
        }
    }
}

}  // namespace
