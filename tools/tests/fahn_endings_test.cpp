// How FAHN ends and stops at a terminal: every signal that ends it gives the terminal's mode
// back first, a signal the program was started to ignore stays ignored, a stop and a continue
// from outside leave the mode as it was, and keys are never read when the output is a pipe.

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "pty_run.h"

namespace tools_test {
namespace {

constexpr const char* kFind = "    a.txt                            1  05.03.95  14:30  Jump?";

// A run in the tree at a terminal in the mode a shell leaves, in the C locale and UTC.
PtyOptions AtTerminal(const TempTree& tree, std::vector<std::string> argv,
                      std::vector<std::string> env = {}) {
    env.insert(env.end(), {"LC_ALL=C", "TZ=UTC", "PATH=/usr/bin:/bin"});
    return {std::move(argv), tree.root(), std::move(env), /*canonical=*/true};
}

PtyOptions Fahn(const TempTree& tree, std::vector<std::string> args,
                std::vector<std::string> env = {}) {
    args.insert(args.begin(), kFahn);
    return AtTerminal(tree, std::move(args), std::move(env));
}

// Starts FAHN and waits for its first prompt, with the key mode on the terminal.
bool StartToFirstPrompt(PtyRun& run) {
    run.Start();
    return run.ReadUntil(kFind) && run.WaitForMode(IsKeyMode);
}

// The faults: a sanitizer's handler, where there is one, reports them and ends the program in
// its own way.
bool IsFault(int sig) {
    return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
}

// Every signal whose default action ends a program, sent at a "Jump?" prompt: the terminal has
// the shell's mode again, and the program ended by that signal.
TEST(FahnEndings, EverySignalThatEndsGivesTheModeBack) {
    std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,   SIGTRAP,   SIGABRT,
                                SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,  SIGUSR2,   SIGPIPE,
                                SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ,  SIGVTALRM, SIGPROF,
                                SIGPOLL, SIGSYS,  SIGPWR,  SIGSTKFLT};
    for (const int offset : {0, 5}) {
        signals.push_back(SIGRTMIN + offset);
    }
    signals.push_back(SIGRTMAX);
    for (const int sig : signals) {
        SCOPED_TRACE(testing::Message() << "signal " << sig);
        TempTree tree;
        tree.File("k/a.txt", "a");
        PtyRun run(Fahn(tree, {"-j", "k/*.txt"}));
        const termios shell_mode = run.Mode();
        ASSERT_TRUE(StartToFirstPrompt(run));
        ASSERT_EQ(kill(run.pid(), sig), 0);
        run.Finish();
        EXPECT_TRUE(SameLocalModes(run.Mode(), shell_mode));
        if (IsFault(sig)) {
            EXPECT_NE(run.exit_code(), 0);
        } else {
            EXPECT_EQ(run.end_signal(), sig);
        }
    }
}

// Signals the program was started to ignore (nohup, `trap '' ...`, a job started with & by a
// shell without job control) stay ignored: FAHN goes on and answers the prompt.
TEST(FahnEndings, IgnoredSignalsStayIgnored) {
    TempTree tree;
    tree.File("k/a.txt", "a");
    PtyRun run(AtTerminal(
        tree, {"/bin/sh", "-c", R"(trap '' HUP INT QUIT TERM; exec "$0" -j 'k/*.txt')", kFahn},
        {"FAHN_JUMP_FILE=" + tree.Path("jump")}));
    ASSERT_TRUE(StartToFirstPrompt(run));
    for (const int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
        ASSERT_EQ(kill(run.pid(), sig), 0);
    }
    run.Type("y");
    EXPECT_NE(run.Finish().find("Jump? y"), std::string::npos);
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(ReadFile(tree.Path("jump")), tree.Path("k"));
}

// Whether the process is stopped, from its state in /proc.
bool IsStopped(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t end_of_name = line.rfind(')');
    return end_of_name != std::string::npos && end_of_name + 2 < line.size() &&
           line[end_of_name + 2] == 'T';
}

bool WaitUntilStopped(pid_t pid) {
    for (int waited = 0; waited < kSafetyMs; ++waited) {
        if (IsStopped(pid)) {
            return true;
        }
        usleep(1000);
    }
    return false;
}

// Stopped and continued with no job-control shell around: afterwards the terminal has the
// shell's mode again. SIGSTOP, which FAHN cannot see, stops it with the key mode on, and the
// continue comes from outside (FAHN stays the foreground job): the prompt is shown again. Ctrl-Z
// stops no program whose process group has no shell to continue it (an orphaned group): FAHN
// gives the mode back and takes it up again, and goes on.
TEST(FahnEndings, StopAndContinueWithoutJobControlKeepTheMode) {
    struct Case {
        const char* name;
        bool sigstop;
    };
    for (const Case c : {Case{"SIGSTOP", true}, Case{"Ctrl-Z", false}}) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        tree.File("k/a.txt", "a");
        tree.File("k/b.txt", "b");
        PtyRun run(Fahn(tree, {"-j", "k/*.txt"}));
        const termios shell_mode = run.Mode();
        ASSERT_TRUE(StartToFirstPrompt(run));
        if (c.sigstop) {
            ASSERT_EQ(kill(run.pid(), SIGSTOP), 0);
            ASSERT_TRUE(WaitUntilStopped(run.pid()));
            ASSERT_EQ(kill(run.pid(), SIGCONT), 0);
            ASSERT_TRUE(run.ReadUntil(std::string("\r\x1b[K") + kFind));
        } else {
            run.Type("\x1a");
        }
        ASSERT_TRUE(run.WaitForMode(IsKeyMode));
        run.Type("n");
        ASSERT_TRUE(run.ReadUntil("b.txt"));
        run.Type("n");
        run.Finish();
        EXPECT_EQ(run.exit_code(), 0);
        EXPECT_TRUE(SameLocalModes(run.Mode(), shell_mode));
    }
}

// `fahn -j ... | cat` at a terminal: the output is no terminal, so no key is read and every
// prompt goes on by itself; the search ends without a key typed.
TEST(FahnEndings, JumpPromptsIntoAPipeNeedNoKey) {
    TempTree tree;
    for (const char* name : {"a", "b", "c"}) {
        tree.File(std::string("k/") + name + ".txt", "a");
    }
    PtyRun run(AtTerminal(tree, {"/bin/sh", "-c", R"("$0" -j 'k/*.txt' | cat)", kFahn}));
    const termios shell_mode = run.Mode();
    run.Start();
    EXPECT_EQ(
        run.Finish(),
        Lines({"", "k/", kFind, "    b.txt                            1  05.03.95  14:30  Jump?",
               "    c.txt                            1  05.03.95  14:30  Jump?"},
              Locale::C));
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_TRUE(SameLocalModes(run.Mode(), shell_mode));
}

// The blocked signals of a thread, from the SigBlk line of its status.
std::uint64_t BlockedSignals(pid_t pid, const std::string& tid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + tid + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigBlk:", 0) == 0) {
            return std::stoull(line.substr(7), nullptr, 16);
        }
    }
    ADD_FAILURE() << "no SigBlk for thread " << tid;
    return 0;
}

// The walk's reading threads block every signal a thread can block, so that the terminal's
// handlers run on the printing thread alone. (SIGKILL and SIGSTOP cannot be blocked; the C
// library keeps the signals below SIGRTMIN from 32 on for itself.)
TEST(FahnEndings, ReadingThreadsBlockEverySignal) {
    TempTree tree;
    ManyDirectories(tree, "many");
    tree.File("many/a.txt", "a");
    PtyRun run(Fahn(tree, {"-j", "many/*.txt"}, {"DOSHOST_WALK_THREADS=4"}));
    run.Start();
    ASSERT_TRUE(run.ReadUntil("Jump?"));
    std::vector<std::string> threads;
    const std::string tasks = "/proc/" + std::to_string(run.pid()) + "/task";
    DIR* dir = opendir(tasks.c_str());
    ASSERT_NE(dir, nullptr);
    while (const dirent* entry = readdir(dir)) {
        const std::string tid = entry->d_name;
        if (tid != "." && tid != ".." && tid != std::to_string(run.pid())) {
            threads.push_back(tid);
        }
    }
    closedir(dir);
    ASSERT_FALSE(threads.empty()) << "no reading thread runs";
    for (const std::string& tid : threads) {
        const std::uint64_t blocked = BlockedSignals(run.pid(), tid);
        for (int sig = 1; sig <= SIGRTMAX; ++sig) {
            if (sig == SIGKILL || sig == SIGSTOP || (sig >= 32 && sig < SIGRTMIN)) {
                continue;
            }
            EXPECT_NE(blocked & (std::uint64_t{1} << (sig - 1)), 0u)
                << "thread " << tid << " takes signal " << sig;
        }
    }
    run.Type("y");
    run.Finish();
    EXPECT_EQ(run.exit_code(), 0);
}

}  // namespace
}  // namespace tools_test
