// FAHN at a terminal as users meet it: in a pipeline with a pager, stopped with Ctrl-Z and taken
// on with fg, through its shell function in the shells people use. Each runs in a pseudo-terminal
// whose mode is checked from outside.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"
#include "pty_run.h"

namespace tools_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFind = "    a.txt                            1  05.03.95  14:30  Jump?";

std::string FahnDir() {
    return fs::path(kFahn).parent_path().string();
}

// The tree is the home directory. fish, started for the first time in a home, makes its
// completions from every man page in the background, for seconds, holding the terminal: the
// directory of them is there already.
std::vector<std::string> Env(const TempTree& tree, std::vector<std::string> more = {}) {
    tree.Dir(".local/share/fish/generated_completions");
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

// The script of the shell function's test in POSIX shells: sources $1, searches from $2, writes
// the shell's directory to $2/pwd and the status.
constexpr const char* kShFunctionScript =
    R"(. "$1"; cd "$2" && fahn -j 's/*.txt'; s=$?; printf '%s' "$PWD" > "$2/pwd"; )"
    R"(echo "status $s")";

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
// the key mode up again and shows the pending prompt again, so the user sees what is asked, and
// keys pause the search and answer the prompts. A pause text pending at Ctrl-Z is shown again
// too.
struct JobControlShell {
    const char* name;
    const char* flags;  // zsh takes the terminal for its jobs only when interactive
    // The mask is the script's last argument; the shell runs with job control.
    const char* stop_and_fg;
    const char* background_and_fg;
    const char* stopped;  // what stop_and_fg writes when FAHN has stopped
    bool own_read_mode;   // the shell's read sets a terminal mode of its own (fish)
};

const JobControlShell kJobControlShells[] = {
    {"bash", "-c", R"(set -m; fahn -j "$1"; echo "stopped $?"; read _; fg; echo "ended $?")",
     R"(set -m; fahn -j "$1" & read _; fg; echo "ended $?")", "stopped 148", false},
    {"dash", "-c", R"(set -m; fahn -j "$1"; echo "stopped $?"; read _; fg; echo "ended $?")",
     R"(set -m; fahn -j "$1" & read _; fg; echo "ended $?")", "stopped 148", false},
    {"zsh", "-ic", R"(set -m; fahn -j "$1"; echo "stopped $?"; read line; fg; echo "ended $?")",
     R"(set -m; fahn -j "$1" & read line; fg; echo "ended $?")", "stopped 148", false},
    {"fish", "-c",
     R"(status job-control full; fahn -j $argv[-1]; echo "stopped $status"; read line; fg;)"
     R"( echo "ended $status")",
     R"(status job-control full; fahn -j $argv[-1] &; read line; fg; echo "ended $status")",
     "stopped 0", true},
};

void PrintTo(const JobControlShell& shell, std::ostream* out) {
    *out << shell.name;
}

class FahnJobControl : public testing::TestWithParam<JobControlShell> {};

TEST_P(FahnJobControl, KeysWorkAgainAfterFg) {
    const JobControlShell& sh = GetParam();
    const std::string shell = ShellPath(sh.name);
    if (shell.empty()) {
        GTEST_SKIP() << sh.name << " is not installed";
    }
    struct Case {
        const char* name;
        const char* script;
        bool stop_at_prompt;  // Ctrl-Z at the first prompt
        bool stop_at_pause;   // Ctrl-Z at the pause text after it
    };
    const Case cases[] = {
        {"stop and fg", sh.stop_and_fg, true, false},
        {"background and fg", sh.background_and_fg, false, false},
        {"stop at the pause text", sh.stop_and_fg, false, true},
    };
    for (const Case& c : cases) {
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
        PtyRun run({{shell, sh.flags, c.script, "sh", "k/*.txt"},
                    tree.root(),
                    Env(tree, {"FAHN_JUMP_FILE=" + tree.Path("jump")}),
                    /*canonical=*/true});
        const termios shell_mode = run.Mode();
        run.Start();
        ASSERT_TRUE(run.ReadUntil(kFind));
        std::string pending = kFind;
        if (c.stop_at_pause) {
            ASSERT_TRUE(run.WaitForMode(IsKeyMode));
            run.Type("nx");  // no to the prompt, then a key that pauses before the next entry
            ASSERT_TRUE(run.ReadUntil(kPause));
            pending = kPause;
        }
        if (c.stop_at_prompt || c.stop_at_pause) {
            ASSERT_TRUE(run.WaitForMode(IsKeyMode));
            run.Type("\x1a");
            ASSERT_TRUE(run.ReadUntil(sh.stopped));
        }
        // Stopped or in the background, FAHN leaves the terminal to the shell.
        if (!sh.own_read_mode) {
            EXPECT_TRUE(SameLocalModes(run.Mode(), shell_mode));
        }
        run.Type("go\n");
        ASSERT_TRUE(run.ReadUntil("\r\x1b[K" + pending));
        ASSERT_TRUE(run.WaitForMode(IsKeyMode));
        if (c.stop_at_pause) {
            run.Type(" ");  // goes on after the pause
        } else {
            run.Type("nx");  // no to the prompt, then a key that pauses before the next entry
            ASSERT_TRUE(run.ReadUntil(kPause));
            run.Type(" ");
        }
        ASSERT_TRUE(run.ReadUntil("Jump?"));
        run.Type("y");
        ASSERT_TRUE(run.ReadUntil("ended 0"));
        run.Finish();
        EXPECT_EQ(run.exit_code(), 0);
        EXPECT_EQ(ReadFile(tree.Path("jump")), tree.Path("k"));
        EXPECT_TRUE(SameLocalModes(run.Mode(), shell_mode));
    }
}

INSTANTIATE_TEST_SUITE_P(Shells, FahnJobControl, testing::ValuesIn(kJobControlShells),
                         [](const auto& info) { return std::string(info.param.name); });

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

// The shell functions of fahn.sh and fahn.fish: after a yes to a jump the shell is in the find's
// directory, also one whose path is longer than cd takes at once; the temporary file is gone on
// every path, also when Ctrl-C ends the prompt; where no temporary file can be made the search
// runs all the same.
struct FunctionShell {
    const char* name;
    const char* function;  // the file to source
    // Sources $1, searches from $2, writes the shell's directory to $2/pwd and the status.
    const char* script;
    bool cd_takes_any_depth;  // fish's cd takes paths of at most 4096 bytes
};

const FunctionShell kFunctionShells[] = {
    {"bash", FAHN_SH_PATH, kShFunctionScript, true},
    {"zsh", FAHN_SH_PATH, kShFunctionScript, true},
    {"dash", FAHN_SH_PATH, kShFunctionScript, true},
    // fish has no $0: the arguments are $argv[2] and $argv[3].
    {"fish", FAHN_FISH_PATH,
     R"(source $argv[2]; cd $argv[3]; and fahn -j 's/*.txt'; set s $status; )"
     R"(printf '%s' "$PWD" > "$argv[3]/pwd"; echo "status $s")",
     false},
};

// 25 names of 200 letters: a path of more than 5,000 bytes.
std::string DeepDirectory() {
    std::string path = "s/deep";
    for (int i = 0; i < 25; ++i) {
        path += "/" + std::string(200, static_cast<char>('a' + i));
    }
    return path;
}

struct FunctionCase {
    const char* name;
    std::string dir;  // where t.txt lies
    const char* keys;
    bool no_tmpdir;   // TMPDIR names a directory that is not there
    std::string pwd;  // relative to the tree; empty: the run is ended by Ctrl-C
    std::string end;  // how the prompt's line ends before the script goes on
};

void PrintTo(const FunctionShell& shell, std::ostream* out) {
    *out << shell.name;
}

class FahnShellFunction : public testing::TestWithParam<FunctionShell> {};

TEST_P(FahnShellFunction, ChangesDirectoryAndLeavesNoFile) {
    const FunctionShell& sh = GetParam();
    const std::string shell = ShellPath(sh.name);
    if (shell.empty()) {
        GTEST_SKIP() << sh.name << " is not installed";
    }
    const std::string deep = DeepDirectory();
    const FunctionCase cases[] = {
        // After a jump the function ends the line that FAHN leaves open.
        {"yes", "s/inner dir", "y", false, "s/inner dir", "Jump? y\nstatus 0"},
        {"no", "s/inner dir", "n", false, ".", "Jump?\r\nstatus 0"},
        {"Ctrl-C", "s/inner dir", "\x03", false, "", ""},
        // fish's cd fails with its own message; the shell stays where it was.
        sh.cd_takes_any_depth
            ? FunctionCase{"deeper than a path", deep, "y", false, deep, "Jump? y\nstatus 0"}
            : FunctionCase{"deeper than a path", deep, "y", false, ".", "status 1"},
        {"no temporary file", "s/inner dir", "n", true, ".", "Jump?\r\nstatus 0"},
    };
    for (const FunctionCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        tree.File(c.dir + "/t.txt", "t");
        tree.Dir("tmp");
        PtyRun run({{shell, "-c", sh.script, "sh", sh.function, tree.root()},
                    tree.root(),
                    Env(tree, {"TMPDIR=" + tree.Path(c.no_tmpdir ? "missing" : "tmp")})});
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

INSTANTIATE_TEST_SUITE_P(Shells, FahnShellFunction, testing::ValuesIn(kFunctionShells),
                         [](const auto& info) { return std::string(info.param.name); });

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
