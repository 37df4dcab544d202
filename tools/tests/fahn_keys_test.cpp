// FAHN's keys through a real pseudo-terminal: the program's controlling terminal is the pty, its
// standard output a pipe, so the output is compared byte for byte while keys are typed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

namespace tools_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPause = "Unterbrochen, Tastendruck f\x81r weiter...";
// Long enough for any machine; reaching it fails the test instead of hanging it.
constexpr int kSafetyMs = 20000;

class PtyRun {
  public:
    PtyRun(const std::vector<std::string>& argv, const std::string& cwd,
           std::vector<std::string> env) {
        std::array<int, 2> go{}, out{};
        EXPECT_EQ(pipe(go.data()), 0);
        EXPECT_EQ(pipe(out.data()), 0);
        termios raw{};
        cfmakeraw(&raw);
        raw.c_lflag |= ISIG;
        pid_ = forkpty(&master_, nullptr, &raw, nullptr);
        if (pid_ == 0) {
            close(go[1]);
            close(out[0]);
            char c = 0;
            while (read(go[0], &c, 1) < 0) {
            }
            dup2(out[1], 1);
            if (chdir(cwd.c_str()) != 0) {
                _exit(126);
            }
            std::vector<char*> args;
            for (const std::string& a : argv) {
                args.push_back(const_cast<char*>(a.c_str()));
            }
            args.push_back(nullptr);
            std::vector<char*> envp;
            for (std::string& e : env) {
                envp.push_back(e.data());
            }
            envp.push_back(nullptr);
            execve(args[0], args.data(), envp.data());
            _exit(127);
        }
        close(go[0]);
        close(out[1]);
        go_ = go[1];
        out_ = out[0];
    }

    ~PtyRun() {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
        close(out_);
        if (go_ >= 0) {
            close(go_);
        }
    }

    // Keys typed before the program starts wait in the terminal for its first look.
    void Type(std::string_view keys) {
        EXPECT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    void Start() {
        close(go_);
        go_ = -1;
    }

    // Reads until `text` appears after what earlier calls found; false when the output ended.
    bool ReadUntil(std::string_view text) {
        for (;;) {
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

    // Reads to the end of the output and waits for the program; returns its whole output.
    std::string Finish() {
        while (ReadSome()) {
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        waited_ = true;
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return output_;
    }

    int exit_code() const { return exit_code_; }

  private:
    bool ReadSome() {
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, kSafetyMs) <= 0) {
            ADD_FAILURE() << "no output for a long time; so far: " << output_;
            return false;
        }
        std::array<char, 4096> chunk{};
        const ssize_t n = read(out_, chunk.data(), chunk.size());
        if (n <= 0) {
            return false;
        }
        output_.append(chunk.data(), static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    int go_ = -1;
    int out_ = -1;
    bool waited_ = false;
    int exit_code_ = -1;
    std::string output_;
    std::size_t cursor_ = 0;
};

std::vector<std::string> Env(const TempTree& tree) {
    return {"LC_ALL=C", "TZ=UTC", "PATH=/usr/bin:/bin", "FAHN_JUMP_FILE=" + tree.Path("jump")};
}

void MakeFourFiles(const TempTree& tree) {
    tree.File("k/a.txt", "a");
    tree.File("k/b.dat", "b");
    tree.File("k/c.txt", "c");
    tree.File("k/d.txt", "d");
}

constexpr const char* kA = "    a.txt                            1  05.03.95  14:30";
constexpr const char* kC = "    c.txt                            1  05.03.95  14:30";
constexpr const char* kD = "    d.txt                            1  05.03.95  14:30";

TEST(FahnKeys, KeyPausesAndSearchGoesOnWithoutLosingAFind) {
    TempTree tree;
    MakeFourFiles(tree);
    tree.Fixture("demo.zip", "k/sub/demo.zip");
    PtyRun run({kFahn, "k/*.txt"}, tree.root(), Env(tree));
    run.Type("x");
    run.Start();
    ASSERT_TRUE(run.ReadUntil(kPause));
    run.Type("q");
    EXPECT_EQ(run.Finish(), std::string(kPause) + "\r" +
                                Lines({"", "k/", kA, kC, kD, "", "k/sub/",
                                       "    demo.zip<readme.txt>          1120  05.03.95  14:30",
                                       "    demo.zip<guide.txt>            360  05.03.95  14:30"},
                                      Locale::C));
    EXPECT_EQ(run.exit_code(), 0);
}

TEST(FahnKeys, EscEndsTheSearchOfTheRoot) {
    TempTree tree;
    MakeFourFiles(tree);
    PtyRun run({kFahn, "-j", "k/*.txt"}, tree.root(), Env(tree));
    run.Start();
    ASSERT_TRUE(run.ReadUntil("Jump?"));
    run.Type("n\x1b");  // go on, then Esc before the next entry
    EXPECT_EQ(run.Finish(), Lines({"", "k/", std::string(kA) + "  Jump?"}, Locale::C));
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_FALSE(fs::exists(tree.Path("jump")));
}

TEST(FahnKeys, ArrowKeyPausesOtherKeysGoOnAndYesJumps) {
    TempTree tree;
    MakeFourFiles(tree);
    PtyRun run({kFahn, "-j", "k/*.txt"}, tree.root(), Env(tree));
    run.Start();
    ASSERT_TRUE(run.ReadUntil("Jump?"));
    run.Type("n\x1b[A");  // go on, then the up arrow before the next entry
    ASSERT_TRUE(run.ReadUntil(kPause));
    run.Type(" ");
    ASSERT_TRUE(run.ReadUntil("Jump?"));
    run.Type("x");  // any other key: go on
    ASSERT_TRUE(run.ReadUntil("Jump?"));
    run.Type("y");
    EXPECT_EQ(run.Finish(), Lines({"", "k/", std::string(kA) + "  Jump?"}, Locale::C) + kPause +
                                "\r" + Lines({std::string(kC) + "  Jump?"}, Locale::C) + kD +
                                "  Jump? y");
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(ReadFile(tree.Path("jump")), tree.Path("k"));
}

TEST(FahnKeys, JumpToTheDirectoryOfAMemberFind) {
    TempTree tree;
    tree.Fixture("demo.zip", "j/sub/deep/demo.zip");
    PtyRun run({kFahn, "-j", "j/GUIDE.TXT"}, tree.root(), Env(tree));
    run.Start();
    ASSERT_TRUE(run.ReadUntil("Jump?"));
    run.Type("J");
    EXPECT_EQ(run.Finish(), Lines({"", "j/sub/deep/"}, Locale::C) +
                                "    demo.zip<guide.txt>            360  05.03.95  14:30  Jump? J");
    EXPECT_EQ(ReadFile(tree.Path("jump")), tree.Path("j/sub/deep"));
}

TEST(FahnKeys, ShellFunctionChangesToTheFindsDirectory) {
    TempTree tree;
    tree.File("s/inner dir/t.txt", "t");
    const std::string fahn_dir = fs::path(kFahn).parent_path().string();
    const std::string script =
        ". \"$1\"; cd \"$2\" && fahn -j 's/*.txt' && printf '%s' \"$PWD\" > \"$2/pwd\"";
    PtyRun run({"/bin/bash", "-c", script, "bash", FAHN_SH_PATH, tree.root()}, tree.root(),
               {"LC_ALL=C", "TZ=UTC", "PATH=" + fahn_dir + ":/usr/bin:/bin"});
    run.Start();
    ASSERT_TRUE(run.ReadUntil("Jump?"));
    run.Type("y");
    run.Finish();
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(ReadFile(tree.Path("pwd")), tree.Path("s/inner dir"));
}

}  // namespace
}  // namespace tools_test
