// What KAZ and FAHN write, whatever takes it: an output that fails (a full disk, a closed
// descriptor, a pipe whose reader has gone), columns of names as wide as the terminal shows them,
// and the character set of a locale the machine does not have.

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"

namespace tools_test {
namespace {

// What follows a member name of size 0 in KAZ's member line, from column 13 on.
constexpr const char* kEmptyMember =
    "         1         0     0.0      05.03.95  14:30     00000000";

// w/a/big.zip with 3,000 members (more output than one block of 64 KiB), then w/b/demo.zip.
void MakeLongListing(const TempTree& tree) {
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        names.push_back("m" + std::to_string(10000 + i) + ".txt");
    }
    tree.File("w/a/big.zip", StoredZip(names));
    tree.Fixture("demo.zip", "w/b/demo.zip");
}

struct Program {
    const char* path;
    const char* name;
    std::vector<std::string> args;
};

const Program kPrograms[] = {
    {kKaz, "kaz", {"-r", "w/*.zip"}},
    {kFahn, "fahn", {"w/*.txt"}},
};

RunOptions In(const TempTree& tree, Locale locale) {
    return RunOptions{tree.root(), locale, {}};
}

RunOptions Into(const TempTree& tree, Output output) {
    RunOptions options{tree.root(), Locale::C, {{"DOSHOST_WALK_THREADS", "0"}}};
    options.output = output;
    return options;
}

// A failed write stops the walk (the archive after it is never opened; with no output at all
// nothing is), and the program ends with one line on standard error and exit code 1.
TEST(Output, WriteErrorStopsTheWalkAndIsReported) {
    TempTree tree;
    MakeLongListing(tree);
    struct Case {
        Output output;
        const char* error;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {Output::Full, "No space left on device", {"big.zip"}},
        {Output::Closed, "Bad file descriptor", {}},
    };
    for (const Program& p : kPrograms) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(p.name) + ": " + c.error);
            RunResult run;
            const std::vector<std::string> opened = FilesOpened(tree, {"w/a", "w/b"}, [&] {
                run = RunProgram(p.path, p.args, Into(tree, c.output));
            });
            EXPECT_EQ(run.exit_code, 1);
            EXPECT_EQ(run.err, std::string(p.name) + ": Schreibfehler: " + c.error + "\n");
            EXPECT_EQ(opened, c.opened);
        }
    }
}

// A pipe whose reader has gone while SIGPIPE is ignored (`trap '' PIPE`, programs started from
// some interpreters): the program ends quietly, as SIGPIPE would have ended it.
TEST(Output, ReaderGoneEndsAsSigpipeWould) {
    TempTree tree;
    MakeLongListing(tree);
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        RunResult run;
        const std::vector<std::string> opened = FilesOpened(tree, {"w/a", "w/b"}, [&] {
            run = RunProgram(p.path, p.args, Into(tree, Output::ReaderGone));
        });
        EXPECT_EQ(run.signal, SIGPIPE);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(opened, std::vector<std::string>{"big.zip"});
    }
}

// The text of the error is the system's, in the language of the locale (here German, where the
// C library's German messages are installed) and its character set.
TEST(Output, WriteErrorInTheLocalesLanguage) {
    if (Latin1LocaleDir().empty()) {
        GTEST_SKIP() << "localedef cannot make a de_DE.ISO-8859-1 locale here";
    }
    // The C library's German text, as this process gets it in that locale.
    setenv("LOCPATH", Latin1LocaleDir().c_str(), 1);
    ASSERT_NE(std::setlocale(LC_CTYPE, "de_DE.ISO-8859-1"), nullptr);
    ASSERT_NE(std::setlocale(LC_MESSAGES, "de_DE.ISO-8859-1"), nullptr);
    const std::string text = std::strerror(ENOSPC);
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    if (text == "No space left on device") {
        GTEST_SKIP() << "the C library's German messages are not installed (libc-l10n)";
    }
    TempTree tree;
    RunOptions options = In(tree, Locale::Latin1);
    options.output = Output::Full;
    const RunResult run = RunProgram(kKaz, {}, options);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "kaz: Schreibfehler: " + text + "\n");
    EXPECT_NE(run.err.find("Ger\xE4t"), std::string::npos) << run.err;  // Latin-1, as the locale
}

// Names as wide as a terminal shows them: a decomposed umlaut (u and U+0308, as macOS writes
// names) takes one column, a CJK character and most emoji take two, so the columns after the
// name stay in line. In the C locale the DOS bytes stay as they are: a host name's bytes count
// one column each, and a UTF-8 member name becomes code page 437 with "?" for what it lacks.
const std::string kDecomposed = "Mu\xCC\x88ll.txt";           // Müll.txt: 9 code points, 8 columns
const std::string kChinese = "\xE4\xB8\xAD\xE6\x96\x87.txt";  // 中文.txt: 6 code points, 8 columns
const std::string kEmoji = "\xF0\x9F\x98\x80.txt";            // 😀.txt: 5 code points, 6 columns

TEST(Output, KazPadsMemberNamesByDisplayWidth) {
    TempTree tree;
    tree.File("n.zip", StoredZip({kDecomposed, kChinese, kEmoji}, 0, 0x0800));
    const RunResult run = RunProgram(kKaz, {}, In(tree, Locale::Utf8));
    EXPECT_EQ(
        run.out,
        Lines({"", "PKZip: n.zip", kRule, kDecomposed + "    " + kEmptyMember,
               kChinese + "    " + kEmptyMember, kEmoji + "      " + kEmptyMember, kTotalsRule,
               "Gesamt:              0         0     0.0    ... in insgesamt 3 Dateien"},
              Locale::Utf8));
    const RunResult dos = RunProgram(kKaz, {}, In(tree, Locale::C));
    EXPECT_EQ(dos.out,
              Lines({"", "PKZip: n.zip", kRule, "Mu?ll.txt   " + std::string(kEmptyMember),
                     "??.txt      " + std::string(kEmptyMember),
                     "?.txt       " + std::string(kEmptyMember), kTotalsRule,
                     "Gesamt:              0         0     0.0    ... in insgesamt 3 Dateien"},
                    Locale::C));
}

// A find line: four blanks, the name, `blanks` up to the size of 1 (right-aligned in 10 after
// the name's 24 columns), date and time.
std::string FindLine(const std::string& name, std::size_t blanks, const char* size = "1") {
    return "    " + name + std::string(blanks, ' ') + size + "  05.03.95  14:30";
}

TEST(Output, FahnPadsFindNamesByDisplayWidth) {
    TempTree tree;
    for (const std::string& name : {kDecomposed, kChinese, kEmoji}) {
        tree.File("f/" + name, "x");
    }
    tree.File("f/zip.zip", StoredZip({kChinese}, 7, 0x0800));
    // In byte order: M, z, then the lead bytes 0xE4 and 0xF0.
    const RunResult run = RunProgram(kFahn, {"f/*.txt"}, In(tree, Locale::Utf8));
    EXPECT_EQ(run.out, Lines({"", "f/", FindLine(kDecomposed, 25),
                              FindLine("zip.zip<" + kChinese + ">", 16, "7"),
                              FindLine(kChinese, 25), FindLine(kEmoji, 27)},
                             Locale::Utf8));
    const RunResult dos = RunProgram(kFahn, {"f/*.txt"}, In(tree, Locale::C));
    EXPECT_EQ(dos.out,
              Lines({"", "f/", FindLine(kDecomposed, 23), FindLine("zip.zip<??.txt>", 18, "7"),
                     FindLine(kChinese, 23), FindLine(kEmoji, 25)},
                    Locale::C));
}

// A UTF-8 locale that this machine does not have (LOCPATH names an empty directory): when the
// variable that chooses the character set names UTF-8, the output is UTF-8 all the same; any
// other missing locale gives the DOS bytes, as the C locale does.
TEST(Output, MissingUtf8LocaleStillWritesUtf8) {
    TempTree tree;
    tree.Fixture("namen.zip", "namen.zip");
    tree.Dir("no-locales");
    struct Case {
        std::map<std::string, std::string> env;
        Locale form;
    };
    const Case cases[] = {
        {{{"LANG", "de_DE.UTF-8"}}, Locale::Utf8},
        {{{"LANG", "de_DE.utf8"}}, Locale::Utf8},
        {{{"LC_CTYPE", "UTF-8"}}, Locale::Utf8},  // as macOS sends it over ssh
        {{{"LANG", "C"}, {"LC_CTYPE", "de_DE.UTF-8"}}, Locale::Utf8},
        {{{"LANG", "de_DE.ISO-8859-1"}}, Locale::C},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_CTYPE", "de_DE.ISO-8859-1"}}, Locale::C},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "C"}}, Locale::C},
    };
    const std::string utf8 = Lines(
        {"", "PKZip: namen.zip", kRule,
         "müll.txt             1         1   100.0      06.05.97  07:08     8CDC1683",
         "grüße.txt            8         8   100.0      06.05.97  07:08     152E9449", kTotalsRule,
         "Gesamt:              9         9    90.0    ... in insgesamt 2 Dateien"},
        Locale::Utf8);
    const std::string dos = Lines(
        {"", "PKZip: namen.zip", kRule,
         "m\x81ll.txt             1         1   100.0      06.05.97  07:08     8CDC1683",
         "gr\x81\xE1"
         "e.txt            8         8   100.0      06.05.97  07:08     152E9449",
         kTotalsRule, "Gesamt:              9         9    90.0    ... in insgesamt 2 Dateien"},
        Locale::C);
    for (const Case& c : cases) {
        RunOptions options{tree.root(), Locale::C, c.env};
        options.env.emplace("LC_ALL", "");
        options.env["LOCPATH"] = tree.Path("no-locales");
        const RunResult run = RunProgram(kKaz, {}, options);
        EXPECT_EQ(run.out, c.form == Locale::Utf8 ? utf8 : dos) << testing::PrintToString(c.env);
        EXPECT_EQ(run.exit_code, 0);
    }
}

}  // namespace
}  // namespace tools_test
