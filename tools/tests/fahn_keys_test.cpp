// FAHN's keys through a real pseudo-terminal: the pty is the program's controlling terminal and
// its standard output, and the output is compared byte for byte while keys are typed.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "pty_run.h"

namespace tools_test {
namespace {

namespace fs = std::filesystem;

// After a pause: back to the start of the line, and the line cleared.
constexpr const char* kResume = "\r\x1b[K";

PtyOptions Fahn(const TempTree& tree, std::vector<std::string> args) {
    args.insert(args.begin(), kFahn);
    return {args,
            tree.root(),
            {"LC_ALL=C", "TZ=UTC", "PATH=/usr/bin:/bin", "FAHN_JUMP_FILE=" + tree.Path("jump")}};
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
constexpr const char* kZ = "    z.txt                            1  05.03.95  14:30";

// The find after the subdirectory's finds stands under its own directory's heading again.
TEST(FahnKeys, KeyPausesAndSearchGoesOnWithoutLosingAFind) {
    TempTree tree;
    MakeFourFiles(tree);
    tree.Fixture("demo.zip", "k/sub/demo.zip");
    tree.File("k/z.txt", "z");
    PtyRun run(Fahn(tree, {"k/*.txt"}));
    run.Type("x");
    run.Start();
    ASSERT_TRUE(run.ReadUntil(kPause));
    run.Type("q");
    EXPECT_EQ(run.Finish(),
              std::string(kPause) + kResume +
                  Lines({"", "k/", kA, kC, kD, "", "k/sub/",
                         "    demo.zip<readme.txt>          1120  05.03.95  14:30",
                         "    demo.zip<guide.txt>            360  05.03.95  14:30", "", "k/", kZ},
                        Locale::C));
    EXPECT_EQ(run.exit_code(), 0);
}

// On a terminal narrower than the pause text (39 columns) the text takes several rows, and going
// on clears every one of them; a terminal of TERM=dumb gets no escape sequence, but blanks over
// the text's last row.
TEST(FahnKeys, GoingOnClearsThePauseTextOnNarrowAndDumbTerminals) {
    struct Case {
        unsigned short columns;
        std::string term;
        std::string cleared;
    };
    const Case cases[] = {
        {80, "xterm", kResume},
        {39, "xterm", kResume},
        {38, "xterm", "\r\x1b[1A\x1b[J"},
        {13, "xterm", "\r\x1b[2A\x1b[J"},
        {80, "dumb", "\r" + std::string(39, ' ') + "\r"},
        {20, "dumb", "\r" + std::string(19, ' ') + "\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " columns, TERM=" << c.term);
        TempTree tree;
        MakeFourFiles(tree);
        PtyOptions options = Fahn(tree, {"k/*.txt"});
        options.columns = c.columns;
        options.env.push_back("TERM=" + c.term);
        PtyRun run(options);
        run.Type("x");
        run.Start();
        ASSERT_TRUE(run.ReadUntil(kPause));
        run.Type(" ");
        EXPECT_EQ(run.Finish(),
                  std::string(kPause) + c.cleared + Lines({"", "k/", kA, kC, kD}, Locale::C));
    }
}

TEST(FahnKeys, EscEndsTheSearchOfTheRoot) {
    TempTree tree;
    MakeFourFiles(tree);
    PtyRun run(Fahn(tree, {"-j", "k/*.txt"}));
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
    PtyRun run(Fahn(tree, {"-j", "k/*.txt"}));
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
                                kResume + Lines({std::string(kC) + "  Jump?"}, Locale::C) + kD +
                                "  Jump? y");
    EXPECT_EQ(run.exit_code(), 0);
    EXPECT_EQ(ReadFile(tree.Path("jump")), tree.Path("k"));
}

TEST(FahnKeys, JumpToTheDirectoryOfAMemberFind) {
    TempTree tree;
    tree.Fixture("demo.zip", "j/sub/deep/demo.zip");
    PtyRun run(Fahn(tree, {"-j", "j/GUIDE.TXT"}));
    run.Start();
    ASSERT_TRUE(run.ReadUntil("Jump?"));
    run.Type("J");
    EXPECT_EQ(run.Finish(), Lines({"", "j/sub/deep/"}, Locale::C) +
                                "    demo.zip<guide.txt>            360  05.03.95  14:30  Jump? J");
    EXPECT_EQ(ReadFile(tree.Path("jump")), tree.Path("j/sub/deep"));
}

// Keys typed at the prompts of a long search: the output with reading threads is the output of
// the printing walk alone, pauses and Esc included.
TEST(FahnKeys, ReadingThreadsChangeNothingOfPauseAndEsc) {
    TempTree tree;
    ManyDirectories(tree, "many");
    constexpr int kPrompts = 60;
    const auto session = [&tree](const char* threads) {
        PtyOptions options = Fahn(tree, {"-j", "many/*.txt"});
        options.env.push_back(std::string("DOSHOST_WALK_THREADS=") + threads);
        PtyRun run(options);
        run.Start();
        for (int prompt = 1; prompt <= kPrompts && run.ReadUntil("Jump?"); ++prompt) {
            if (prompt == kPrompts) {
                run.Type("n\x1b");  // go on, then Esc before the next entry or member
            } else if (prompt % 7 == 0) {
                run.Type("nx");  // go on, then a key that pauses
                EXPECT_TRUE(run.ReadUntil(kPause));
                run.Type(" ");
            } else {
                run.Type("n");
            }
        }
        const std::string out = run.Finish();
        EXPECT_EQ(run.exit_code(), 0);
        return out;
    };
    const std::string alone = session("0");
    std::size_t prompts = 0;
    for (std::size_t at = alone.find("Jump?"); at != std::string::npos;
         at = alone.find("Jump?", at + 1)) {
        ++prompts;
    }
    EXPECT_EQ(prompts, static_cast<std::size_t>(kPrompts));
    for (const char* threads : {"2", "16"}) {
        EXPECT_EQ(session(threads), alone) << threads << " threads";
    }
}

}  // namespace
}  // namespace tools_test
