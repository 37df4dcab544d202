// FAHN at a terminal as users meet it: in a pipeline with a pager, stopped with Ctrl-Z and taken
// on with fg, through its shell function in the shells people use. Each runs in a pseudo-terminal
// whose mode is checked from outside.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "pty_run.h"

namespace tools_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPause = "Unterbrochen, Tastendruck f\x81r weiter...";
constexpr const char* kFind = "    a.txt                            1  05.03.95  14:30  Jump?";

std::string FahnDir() {
    return fs::path(kFahn).parent_path().string();
}

std::vector<std::string> Env(const TempTree& tree, std::vector<std::string> more = {}) {
    std::vector<std::string> env = {"LC_ALL=C", "TZ=UTC", "HOME=" + tree.root(),
                                    "PATH=" + FahnDir() + ":/usr/bin:/bin"};
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

// The path of an installed shell, empty when it is not installed.
std::string ShellPath(const std::string& name) {
    for (const char* dir : {"/usr/bin/", "/bin/"}) {
        const std::string path = dir + name;
        if (access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
    return {};
}

bool SameLocalModes(const termios& a, const termios& b) {
    return a.c_lflag == b.c_lflag && a.c_iflag == b.c_iflag;
}

// `fahn ... | pager`: the pager owns the keys and its terminal mode. The pager sets its mode
// before FAHN starts; FAHN writes more than a pipe holds and dies of SIGPIPE when the pager ends
// at its first key.
TEST(FahnTerminal, PipelineLeavesKeysAndModeToThePager) {
    TempTree tree;
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        names.push_back('f' + std::to_string(10000 + i) + ".txt");
    }
    tree.File("m/many.zip", StoredZip(names));
    ASSERT_EQ(mkfifo(tree.Path("started").c_str(), 0600), 0);
    const std::string script = R"({ read _ < "$1"; exec fahn 'm/*.txt'; } | "$2" "$1")";
    PtyRun run({{"/bin/sh", "-c", script, "sh", tree.Path("started"), PAGER_PATH},
                tree.root(),
                Env(tree),
                /*canonical=*/true});
    const termios shell_mode = run.Mode();
    run.Start();
    ASSERT_TRUE(run.ReadUntil("PAGER READY\r\n"));
    run.Type("q");
    const std::string terminal = run.Finish();
    EXPECT_EQ(terminal, "PAGER READY\r\nPAGER KEY q\r\n");
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_TRUE(SameLocalModes(run.Mode(), shell_mode));
}

// FAHN gives back the mode it found only while the terminal is still in the mode FAHN set;
// a mode that another program set meanwhile stays, whether FAHN ends or a signal ends it.
TEST(FahnTerminal, GivesBackOnlyTheModeItSet) {
    struct Case {
        bool other_mode;     // another program sets a mode while FAHN runs
        const char* ending;  // the key that ends FAHN: no to the prompt, or Ctrl-C
    };
    for (const Case c :
         {Case{false, "n"}, Case{false, "\x03"}, Case{true, "n"}, Case{true, "\x03"}}) {
        SCOPED_TRACE(testing::Message() << "other mode " << c.other_mode << ", ending "
                                        << testing::PrintToString(std::string(c.ending)));
        TempTree tree;
        tree.File("k/a.txt", "a");
        PtyRun run({{kFahn, "-j", "k/*.txt"}, tree.root(), Env(tree), /*canonical=*/true});
        const termios shell_mode = run.Mode();
        run.Start();
        ASSERT_TRUE(run.ReadUntil("Jump?"));
        ASSERT_TRUE(run.WaitForMode(IsKeyMode));
        termios expected = shell_mode;
        if (c.other_mode) {
            expected = run.Mode();
            expected.c_lflag ^= IEXTEN;
            run.SetMode(expected);
        }
        run.Type(c.ending);
        run.Finish();
        EXPECT_TRUE(SameLocalModes(run.Mode(), expected));
    }
}

// Ctrl-Z gives the terminal back to the shell; fg (or a start in the background, then fg) takes
// the key mode up again, so keys pause the search and answer the prompts.
struct JobControlCase {
    const char* name;
    const char* script;   // $1 is the mask; the shell runs with job control
    bool stop_at_prompt;  // Ctrl-Z at the first prompt
};

const JobControlCase kJobControl[] = {
    {"stop and fg", R"(set -m; fahn -j "$1"; echo "stopped $?"; read _; fg; echo "ended $?")",
     true},
    {"background and fg", R"(set -m; fahn -j "$1" & read _; fg; echo "ended $?")", false},
};

class FahnJobControl : public testing::TestWithParam<const char*> {};

TEST_P(FahnJobControl, KeysWorkAgainAfterFg) {
    const std::string shell = ShellPath(GetParam());
    if (shell.empty()) {
        GTEST_SKIP() << GetParam() << " is not installed";
    }
    for (const JobControlCase& c : kJobControl) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        for (const char* name : {"a", "b", "c"}) {
            tree.File(std::string("k/") + name + ".txt", "a");
        }
        // Subdirectories to read, so that reading threads run while FAHN is stopped and goes on:
        // the signals are the printing thread's.
        for (const char* name : {"m", "n", "o"}) {
            tree.File(std::string("k/") + name + "/d.dat", "a");
        }
        PtyRun run({{shell, "-c", c.script, "sh", "k/*.txt"},
                    tree.root(),
                    Env(tree, {"FAHN_JUMP_FILE=" + tree.Path("jump")}),
                    /*canonical=*/true});
        const termios shell_mode = run.Mode();
        run.Start();
        ASSERT_TRUE(run.ReadUntil(kFind));
        if (c.stop_at_prompt) {
            ASSERT_TRUE(run.WaitForMode(IsKeyMode));
            run.Type("\x1a");
            ASSERT_TRUE(run.ReadUntil("stopped 148"));
        }
        // Stopped or in the background, FAHN leaves the terminal to the shell.
        EXPECT_TRUE(SameLocalModes(run.Mode(), shell_mode));
        run.Type("go\n");
        ASSERT_TRUE(run.WaitForMode(IsKeyMode));
        run.Type("nx");  // no to the prompt, then a key that pauses before the next entry
        ASSERT_TRUE(run.ReadUntil(kPause));
        run.Type(" ");
        ASSERT_TRUE(run.ReadUntil("Jump?"));
        run.Type("y");
        ASSERT_TRUE(run.ReadUntil("ended 0"));
        run.Finish();
        EXPECT_EQ(run.exit_code(), 0);
        EXPECT_EQ(ReadFile(tree.Path("jump")), tree.Path("k"));
        EXPECT_TRUE(SameLocalModes(run.Mode(), shell_mode));
    }
}

INSTANTIATE_TEST_SUITE_P(Shells, FahnJobControl, testing::Values("bash", "dash"),
                         [](const auto& info) { return std::string(info.param); });

// Lets a script waiting in `read _ < fifo` go on.
void Release(const std::string& fifo) {
    const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write(fd, "\n", 1), 1);
    close(fd);
}

// A stop that FAHN cannot see (SIGSTOP) keeps the key mode FAHN set. Continued in the
// background, FAHN still reads no key: the keys typed meanwhile answer the prompt after fg. (A
// read in the background fails when the terminal's input signal is ignored, as here, and
// stops the program otherwise.)
TEST(FahnTerminal, ReadsNoKeyInTheBackgroundAfterAStopItCouldNotSee) {
    const std::string bash = ShellPath("bash");
    if (bash.empty()) {
        GTEST_SKIP() << "bash is not installed";
    }
    TempTree tree;
    tree.File("k/a.txt", "a");
    for (const char* fifo : {"go1", "go2"}) {
        ASSERT_EQ(mkfifo(tree.Path(fifo).c_str(), 0600), 0);
    }
    const std::string script =
        R"(set -m; sh -c 'trap "" TTIN; echo $$ > pid; exec fahn -j "k/*.txt"'; )"
        R"(echo "stopped $?"; read _ < go1; bg; echo "in background"; read _ < go2; fg; )"
        R"(echo "ended $?")";
    PtyRun run({{bash, "-c", script},
                tree.root(),
                Env(tree, {"FAHN_JUMP_FILE=" + tree.Path("jump")}),
                /*canonical=*/true});
    run.Start();
    ASSERT_TRUE(run.ReadUntil(kFind));
    ASSERT_TRUE(run.WaitForMode(IsKeyMode));
    const pid_t fahn = std::stoi(ReadFile(tree.Path("pid")));
    ASSERT_EQ(kill(fahn, SIGSTOP), 0);
    ASSERT_TRUE(run.ReadUntil("stopped 147"));
    run.Type("y\n");  // waits in the terminal while FAHN is stopped
    Release(tree.Path("go1"));
    ASSERT_TRUE(run.ReadUntil("in background"));
    Release(tree.Path("go2"));
    ASSERT_TRUE(run.ReadUntil("ended 0"));
    run.Finish();
    EXPECT_EQ(ReadFile(tree.Path("jump")), tree.Path("k"));
}

// The shell function of fahn.sh: after a yes to a jump the shell is in the find's directory;
// its temporary file is gone on every path, also when Ctrl-C ends the prompt.
struct FunctionCase {
    const char* name;
    const char* keys;
    std::string pwd;  // relative to the tree; empty: the run is ended by Ctrl-C
    std::string end;  // how the prompt's line ends before the script goes on
};

class FahnShellFunction : public testing::TestWithParam<const char*> {};

TEST_P(FahnShellFunction, ChangesDirectoryAndLeavesNoFile) {
    const std::string shell = ShellPath(GetParam());
    if (shell.empty()) {
        GTEST_SKIP() << GetParam() << " is not installed";
    }
    const FunctionCase cases[] = {
        // After a jump the function ends the line that FAHN leaves open.
        {"yes", "y", "s/inner dir", "Jump? y\nstatus 0"},
        {"no", "n", ".", "Jump?\r\nstatus 0"},
        {"Ctrl-C", "\x03", "", ""},
    };
    for (const FunctionCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        tree.File("s/inner dir/t.txt", "t");
        tree.Dir("tmp");
        const std::string script =
            R"(. "$1"; cd "$2" && fahn -j 's/*.txt'; s=$?; printf '%s' "$PWD" > "$2/pwd"; )"
            R"(echo "status $s")";
        PtyRun run({{shell, "-c", script, "sh", FAHN_SH_PATH, tree.root()},
                    tree.root(),
                    Env(tree, {"TMPDIR=" + tree.Path("tmp")})});
        run.Start();
        ASSERT_TRUE(run.ReadUntil("Jump?"));
        run.Type(c.keys);
        const std::string terminal = run.Finish();
        if (c.pwd.empty()) {
            EXPECT_FALSE(fs::exists(tree.Path("pwd")));
        } else {
            EXPECT_NE(terminal.find(c.end), std::string::npos) << terminal;
            EXPECT_EQ(ReadFile(tree.Path("pwd")), c.pwd == "." ? tree.root() : tree.Path(c.pwd));
        }
        EXPECT_TRUE(fs::is_empty(tree.Path("tmp")));
    }
}

INSTANTIATE_TEST_SUITE_P(Shells, FahnShellFunction, testing::Values("bash", "zsh", "dash"),
                         [](const auto& info) { return std::string(info.param); });

// A relative FAHN_JUMP_FILE names a file of the directory FAHN was started in, not of the
// directory it jumps to.
TEST(FahnTerminal, RelativeJumpFileIsTheStartDirectorys) {
    TempTree tree;
    tree.File("k/a.txt", "a");
    PtyRun run({{kFahn, "-j", "k/*.txt"}, tree.root(), Env(tree, {"FAHN_JUMP_FILE=jump"})});
    run.Start();
    ASSERT_TRUE(run.ReadUntil("Jump?"));
    run.Type("y");
    run.Finish();
    EXPECT_EQ(ReadFile(tree.Path("jump")), tree.Path("k"));
    EXPECT_FALSE(fs::exists(tree.Path("k/jump")));
}

}  // namespace
}  // namespace tools_test
