// The built program run as a user runs it: its command line without a display, or with one that
// cannot be reached, so nothing it does here may need a window; on a live X display (the test
// under Xvfb) it starts; its end by a signal on Qt's offscreen platform, where nothing may wait
// for a click.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "list_file.h"
#include "temp_dir.h"

namespace {

struct RunResult {
    int exitCode = -1;          // -1: ended by a signal
    bool stillRunning = false;  // ended by the test after its time
    std::string out, err;
};

// Runs the program until it ends or, with a time, until that has passed.
RunResult RunKlockwrd(const std::vector<std::string>& arguments,
                      std::vector<std::string> environment,
                      std::chrono::milliseconds time = std::chrono::milliseconds(-1)) {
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
    const auto end = std::chrono::steady_clock::now() + time;
    std::array<pollfd, 2> fds = {pollfd{out[0], POLLIN, 0}, pollfd{err[0], POLLIN, 0}};
    for (int open = 2; open > 0;) {
        int wait = -1;
        if (time.count() >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                run.stillRunning = true;
                kill(pid, SIGKILL);
                break;
            }
            wait = static_cast<int>(left.count());
        }
        if (poll(fds.data(), fds.size(), wait) <= 0) {
            continue;
        }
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
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0) {
            close(fd.fd);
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

// An X display number no server holds: neither its socket nor its lock file is there.
std::string DeadXDisplay() {
    for (int number = 4711;; ++number) {
        const std::string n = std::to_string(number);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + n) &&
            !std::filesystem::exists("/tmp/.X" + n + "-lock")) {
            return ":" + n;
        }
    }
}

// Starts the program on Qt's offscreen platform with its files below `home`, without waiting.
pid_t StartOnOffscreen(const std::filesystem::path& home) {
    std::vector<std::string> environment = {
        "PATH=/usr/bin:/bin",
        "HOME=" + home.string(),
        "XDG_CONFIG_HOME=" + (home / "config").string(),
        "XDG_DATA_HOME=" + (home / "data").string(),
        "XDG_RUNTIME_DIR=" + home.string(),
        "QT_QPA_PLATFORM=offscreen",
        "ASAN_OPTIONS=detect_leaks=0",  // Qt keeps some memory to the end
    };
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        char* argv[] = {const_cast<char*>(KLOCKWRD_PATH), nullptr};
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    return pid;
}

// An entry of the current minute, daily, "letzte", on the given weekdays.
klw::ScheduleEntry DueEntry(const std::string& command, bool everyDay) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    klw::ScheduleEntry e;
    e.Description = e.Command = command;
    e.Weekdays.fill(everyDay);
    e.CatchUpLast = true;
    e.IsProgram = true;
    e.IntervalCount = 1;
    e.IntervalUnit = klw::kDays;
    e.FirstRun = e.NextRun = klw::DateTime(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                                           local.tm_hour, local.tm_min, 0);
    return e;
}

// SIGTERM (a logout), SIGHUP and SIGINT end the program as its menu's close does: it exits
// normally, what its runs wrote reaches the list file, a run dropped by its weekday (not saved
// yet) is saved, and no journal or temporary file is left.
TEST(KlockwrdProgram, EndSignalsEndItAsItsCloseDoes) {
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        klw::testing::TempDir home;
        const std::filesystem::path data = home.Path() / "data" / "klockwarden";
        const std::filesystem::path config = home.Path() / "config" / "klockwarden";
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(config);
        klw::testing::WriteText(config / "KLOCKWRD.INI", "[Allgemeines]\r\nProtokoll=Ja\r\n");
        klw::EntryList list;
        list.Append(DueEntry("/bin/true", true));
        list.Append(DueEntry("/bin/true eins", true));
        list.Append(DueEntry("/bin/true nie", false));
        klw::testing::WriteBytes(data / "KLOCKWRD.DAT", klw::EncodeEntryList(list));

        const pid_t pid = StartOnOffscreen(home.Path());
        ASSERT_GE(pid, 0);
        // Both runs logged, then the signal.
        const auto lines = [&] {
            const std::string log = klw::testing::ReadText(data / "KLOCKWRD.LOG");
            return std::count(log.begin(), log.end(), '\n');
        };
        for (int i = 0; i < 300 && lines() < 4; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(lines(), 4) << "header, empty line, two runs";
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(pid, sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);

        const klw::EntryList saved =
            klw::DecodeEntryList(klw::testing::ReadBytes(data / "KLOCKWRD.DAT"));
        ASSERT_EQ(saved.Count(), 3);
        for (int i = 0; i < 3; ++i) {
            klw::DateTime tomorrow = list.At(i).NextRun;
            tomorrow.AddDays(1);
            EXPECT_EQ(saved.At(i).NextRun, tomorrow) << i;
        }
        EXPECT_TRUE(saved.At(2).LastRun.IsZero()) << "dropped by its weekday, not run";
        for (const auto& item : std::filesystem::directory_iterator(data)) {
            EXPECT_NE(item.path().filename().string().front(), '.') << item.path();
        }
    }
}

// A signal ends the program also while a box of its start waits for an answer (the about box
// of the first start, which nobody answers at a logout), and nothing is left waiting for it.
TEST(KlockwrdProgram, EndSignalsEndItWhileAStartBoxWaits) {
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        klw::testing::TempDir home;
        const pid_t pid = StartOnOffscreen(home.Path());
        ASSERT_GE(pid, 0);
        // No settings file yet: the first start shows its about box and waits in it.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        kill(pid, sig);
        int status = 0;
        pid_t ended = 0;
        for (int i = 0; i < 200 && ended == 0; ++i) {
            ended = waitpid(pid, &status, WNOHANG);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (ended == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "still running 10 s after the signal";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    }
}

// Displays that are named but cannot be reached: a German line that names the display, and
// exit code 1 instead of Qt's abort.
TEST(KlockwrdProgram, UnreachableDisplaysEndWithAGermanMessage) {
    const std::string dead = DeadXDisplay();
    const klw::testing::TempDir runtimeDir;
    const std::string runtime = runtimeDir.Path().string();
    const std::string start = "Klockwarden braucht eine grafische Oberfl\u00e4che, kann aber ";
    struct {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        std::string err;
    } const cases[] = {
        {{},
         {"DISPLAY=" + dead},
         start + "die X-Anzeige \u201e" + dead + "\u201c nicht erreichen.\n"},
        {{"-display", dead},
         {},
         start + "die X-Anzeige \u201e" + dead + "\u201c nicht erreichen.\n"},
        {{},
         {"WAYLAND_DISPLAY=wayland-klw-gone", "XDG_RUNTIME_DIR=" + runtime},
         start + "die Wayland-Anzeige \u201ewayland-klw-gone\u201c nicht erreichen.\n"},
        {{"-platform", "xcb"},
         {},
         start + "eine X-Anzeige (DISPLAY ist nicht gesetzt) nicht erreichen.\n"},
        {{},
         {"QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=wayland-klw-gone", "XDG_RUNTIME_DIR=" + runtime},
         start + "eine X-Anzeige (DISPLAY ist nicht gesetzt) nicht erreichen.\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=/nonexistent"};
        environment.insert(environment.end(), c.environment.begin(), c.environment.end());
        const RunResult run = RunKlockwrd(c.arguments, environment);
        EXPECT_EQ(run.exitCode, 1) << c.err << run.err;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
}

// On the display the test runs on, the program passes its check and starts: at its first start
// it shows the about box and waits there.
TEST(KlockwrdProgram, StartsOnALiveXDisplay) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        GTEST_SKIP() << "no X display (the test runs under Xvfb from CTest)";
    }
    const klw::testing::TempDir dir;
    const std::filesystem::path& home = dir.Path();
    std::filesystem::create_directories(home / "runtime");
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    const RunResult run = RunKlockwrd(
        {},
        {"PATH=/usr/bin:/bin", "HOME=" + home.string(), std::string("DISPLAY=") + display,
         "XDG_CONFIG_HOME=" + (home / "config").string(),
         "XDG_DATA_HOME=" + (home / "data").string(),
         "XDG_RUNTIME_DIR=" + (home / "runtime").string()},
        std::chrono::seconds(3));
    EXPECT_TRUE(run.stillRunning) << "exit code " << run.exitCode << "\n" << run.err;
    EXPECT_EQ(run.err.find("grafische Oberfl"), std::string::npos) << run.err;
}

}  // namespace
