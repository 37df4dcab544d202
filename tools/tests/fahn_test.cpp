// FAHN end to end, without a terminal: the whole output for trees with files and archives.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"
#include "walk_test_support.h"

namespace tools_test {
namespace {

constexpr const char* kA = "    a.txt                            4  31.12.99  23:59";
constexpr const char* kReadme = "    demo.zip<readme.txt>          1120  05.03.95  14:30";
constexpr const char* kEmpty = "    demo.zip<empty.dat>              0  05.03.95  14:30";
constexpr const char* kGuide = "    demo.zip<guide.txt>            360  05.03.95  14:30";
constexpr const char* kX = "    x.txt                            1  22.12.26  10:00";
constexpr const char* kZ = "    z.txt                            2  01.01.00  00:00";

RunResult Fahn(const TempTree& tree, const std::vector<std::string>& args,
               Locale locale = Locale::C, std::map<std::string, std::string> env = {}) {
    RunResult run = RunProgram(kFahn, args, RunOptions{tree.root(), locale, std::move(env)});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    return run;
}

// top/ holds a file, an archive, a subdirectory with a find, and a file after it.
void MakeTree(const TempTree& tree) {
    tree.File("top/a.txt", "aaaa", "1999-12-31 23:59:00");
    tree.Fixture("demo.zip", "top/demo.zip");
    tree.File("top/sub/x.txt", "x", "2026-12-22 10:00:00");
    tree.File("top/sub/other.doc", "not found");
    tree.File("top/z.txt", "zz", "2000-01-01 00:00:00");
}

const std::string kHelpDos = Lines(
    {"FAHN   FAHNdung Nach Dateien",
     "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
     "\xCD\xCD\xCD\xCD\xCD\xCD",
     "Version 3.1b",
     "",
     "FAHN sucht nach allen Dateien, die einer \x81"
     "bergebenen Maske entsprechen.",
     "FAHN sucht in Archiven (ZIP, ZOO, ARC, LZH, ARJ, PAK, SQZ).",
     "FAHN sucht auf Anforderung auch in einer Vielzahl bekannter SFX-Files.",
     "",
     "Kommandozeile: FAHN <Dateimaske> .. <Dateimaske> [-Schalter]",
     "",
     "Schalter : -s SFX         in SFX's suchen",
     "           -n Not Archiv  nicht in Archiven+SFX's suchen",
     "           -a All         auf allen Platten ab C rekursiv suchen",
     "           -j Jump        Sprung in Fund-Verzeichnis",
     "           -m Methoden    Listet bekannte Archivtypen.",
     "",
     "Ein Programm der Klockwarden-Suite,",
     "geschrieben und gepflegt vom Klockwarden-Projekt.",
     "",
     "Freie Software: Benutzen, Kopieren und Weitergeben sind erlaubt.",
     "Sie wird ohne jede Gew\x84hr f\x81r Fehlerfreiheit geliefert."},
    Locale::C);

TEST(Fahn, HelpWithoutParametersAndForQuestionMark) {
    TempTree tree;
    MakeTree(tree);
    const std::map<std::string, std::string> env = {{"DOSHOST_ROOT", "top"}};
    // Without a mask nothing could be found: switches alone show the help instead of a walk.
    const std::vector<std::vector<std::string>> helps = {
        {},
        {"-?"},
        {"top/*.txt", "/?"},
        {"-h"},
        {"/H"},
        {"--help"},
        {"-n"},
        {"-j", "-s"},
        {"-a"},
        {"-x"},
        {"top/*.txt", "--help", "-m"},
    };
    for (const auto& args : helps) {
        EXPECT_EQ(Fahn(tree, args, Locale::C, env).out, kHelpDos) << testing::PrintToString(args);
    }
    const std::string utf8 = Fahn(tree, {}, Locale::Utf8).out;
    EXPECT_EQ(utf8.substr(0, utf8.find("Version")),
              "FAHN   FAHNdung Nach Dateien\n════════════════════════════\n");
    EXPECT_NE(utf8.find("\nFAHN sucht nach allen Dateien, die einer übergebenen Maske "
                        "entsprechen.\n"),
              std::string::npos);
}

TEST(Fahn, VersionLine) {
    TempTree tree;
    EXPECT_EQ(Fahn(tree, {"--version"}).out, "FAHN Version 3.1b\r\n");
    EXPECT_EQ(Fahn(tree, {"top/*.txt", "--version", "-?"}, Locale::Utf8).out,
              "FAHN Version 3.1b\n");
}

TEST(Fahn, MethodsListEndsTheProgram) {
    TempTree tree;
    MakeTree(tree);
    const std::string out = Fahn(tree, {"top/*.txt", "-m"}).out;
    EXPECT_EQ(out.substr(0, 80),
              "               Methode  Erweit.\x9A"
              "berhang               Methode  Erweit.\x9A"
              "berhang\r\n");
    EXPECT_EQ(out.find("a.txt"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 41), "        PKZip 2.04 SFX   .EXE     15563\r\n");
}

// A directory's heading stands before its first find and again after another directory's
// finds, so every find stands under the heading of its own directory.
TEST(Fahn, FindsFilesAndMembersUnderTheHeadingOfTheirDirectory) {
    TempTree tree;
    MakeTree(tree);
    const std::initializer_list<std::string_view> expected = {
        "", "top/", kA, kReadme, kGuide, "", "top/sub/", kX, "", "top/", kZ};
    EXPECT_EQ(Fahn(tree, {"top/*.txt"}).out, Lines(expected, Locale::C));
    EXPECT_EQ(Fahn(tree, {"top/*.txt"}, Locale::Utf8).out, Lines(expected, Locale::Utf8));
}

TEST(Fahn, NotInArchivesWithN) {
    TempTree tree;
    MakeTree(tree);
    EXPECT_EQ(Fahn(tree, {"-n", "top/*.TXT"}).out,
              Lines({"", "top/", kA, "", "top/sub/", kX, "", "top/", kZ}, Locale::C));
}

TEST(Fahn, LastMaskParameterDecidesTheStart) {
    TempTree tree;
    MakeTree(tree);
    tree.File("elsewhere/a.txt", "not searched");
    const std::map<std::string, std::string> env = {{"DOSHOST_ROOT", "top"}};
    // No directory part in the last parameter: the root of the current drive.
    EXPECT_EQ(Fahn(tree, {"elsewhere/*.txt", "*.dat"}, Locale::C, env).out,
              Lines({"", "top/", kA, kReadme, kEmpty, kGuide, "", "top/sub/", kX, "", "top/", kZ},
                    Locale::C));
    EXPECT_EQ(Fahn(tree, {"-a", "elsewhere/*.dat"}, Locale::C, env).out,
              Lines({"", "top/", kEmpty}, Locale::C));
}

TEST(Fahn, EmptyMaskReportsNothing) {
    TempTree tree;
    MakeTree(tree);
    EXPECT_EQ(Fahn(tree, {"top/"}).out, "");
}

TEST(Fahn, FindsMembersOfEveryYear) {
    TempTree tree;
    tree.Fixture("late.zip", "l/late.zip");
    EXPECT_EQ(Fahn(tree, {"l/*.txt"}).out,
              Lines({"", "l/", "    late.zip<old.txt>               20  20.11.94  08:05",
                     "    late.zip<new.txt>               20  01.06.04  12:00",
                     "    late.zip<after.txt>             21  02.01.96  23:59"},
                    Locale::C));
}

// A directory member of an LZH archive is no find, as ZIP's and ARJ's are not.
TEST(Fahn, SkipsLzhDirectoryMembers) {
    TempTree tree;
    tree.Fixture("dirs.lzh", "d/dirs.lzh");
    tree.Fixture("demo.zip", "d/demo.zip");  // its directory member docs/ is skipped too
    EXPECT_EQ(Fahn(tree, {"d/*.*"}).out,
              Lines({"", "d/", "    demo.zip                       694  05.03.95  14:30", kReadme,
                     kEmpty, kGuide, "    dirs.lzh                       167  05.03.95  14:30",
                     "    dirs.lzh<docs/notes.t>          24  31.12.99  23:59",
                     "    dirs.lzh<hello.txt>              6  15.06.21  10:20"},
                    Locale::C));
}

// Members whose names are UTF-8 (a ZIP made on Unix) are matched by their letters: ü and Ü
// of a mask match the ü of grüße.txt, Ü that of Überlänge.tx.
TEST(Fahn, MembersMatchedByTheirUtf8Names) {
    TempTree tree;
    tree.Fixture("unix-utf8.zip", "u/unix-utf8.zip");
    const std::vector<std::string> masks = {"u/GR\xC3\x9C*.*", "u/\xC3\xBC*.*"};
    EXPECT_EQ(Fahn(tree, masks, Locale::Utf8).out,
              Lines({"", "u/", "    unix-utf8.zip<grüße.txt>        18  05.04.23  06:07",
                     "    unix-utf8.zip<Überlänge.tx>         5  05.04.23  06:07"},
                    Locale::Utf8));
    EXPECT_EQ(Fahn(tree, masks).out, Lines({"", "u/",
                                            "    unix-utf8.zip<gr\x81\xE1"
                                            "e.txt>        18  05.04.23  06:07",
                                            "    unix-utf8.zip<\x9A"
                                            "berl\x84nge.tx>         5  05.04.23  06:07"},
                                           Locale::C));
}

TEST(Fahn, SelfExtractorsOnlyWithS) {
    TempTree tree;
    tree.File("s/setup.exe", SelfExtractor(ReadFile(FixturePath("demo.zip"))));
    EXPECT_EQ(Fahn(tree, {"s/*.txt"}).out, "");
    EXPECT_EQ(Fahn(tree, {"-s", "s/*.txt"}).out,
              Lines({"", "s/", "    setup.exe<readme.txt>         1120  05.03.95  14:30",
                     "    setup.exe<guide.txt>           360  05.03.95  14:30"},
                    Locale::C));
}

// The name field is 24 columns wide: shorter names are padded to it, longer ones push the rest
// of the line right.
TEST(Fahn, LongNamesPushTheLineRight) {
    TempTree tree;
    tree.File("d/a-very-long-file-name-indeed.txt", "abc");
    EXPECT_EQ(Fahn(tree, {"d/*.txt"}).out,
              Lines({"", "d/", "    a-very-long-file-name-indeed.txt         3  05.03.95  14:30"},
                    Locale::C));
    for (const char* name : {"twenty-two-chars-x.txt", "twenty-three-chars1.txt",
                             "twenty-four-characte.txt", "twenty-five-character.txt"}) {
        tree.File(std::string("w/") + name, "x");
    }
    tree.Fixture("demo.zip", "w/longnam.zip");
    tree.Fixture("demo.zip", "w/longname.zip");
    EXPECT_EQ(Fahn(tree, {"w/*.txt"}).out,
              Lines({"", "w/", "    longnam.zip<readme.txt>       1120  05.03.95  14:30",
                     "    longnam.zip<guide.txt>         360  05.03.95  14:30",
                     "    longname.zip<readme.txt>      1120  05.03.95  14:30",
                     "    longname.zip<guide.txt>        360  05.03.95  14:30",
                     "    twenty-five-character.txt         1  05.03.95  14:30",
                     "    twenty-four-characte.txt         1  05.03.95  14:30",
                     "    twenty-three-chars1.txt          1  05.03.95  14:30",
                     "    twenty-two-chars-x.txt           1  05.03.95  14:30"},
                    Locale::C));
}

// A size that fills its column stands after a blank when a long name has pushed it right.
TEST(Fahn, WideSizesNeverRunIntoLongNames) {
    TempTree tree;
    tree.File("w/long-archive-name.zip",
              StoredMembersZip({{"abcdefgh.txt", 123456789}, {"ijklmnop.txt", 4294967295u}}));
    EXPECT_EQ(Fahn(tree, {"w/*.txt"}).out,
              Lines({"", "w/", "    long-archive-name.zip<abcdefgh.txt> 123456789  05.03.95  14:30",
                     "    long-archive-name.zip<ijklmnop.txt> 4294967295  05.03.95  14:30"},
                    Locale::C));
}

// A host name in UTF-8 and an archive with a code page 437 and a UTF-8 member name.
void MakeNamesTree(const TempTree& tree) {
    tree.File(
        "u/gr\xC3\xBC\xC3\x9F"
        "e.txt",
        "12345");
    tree.Fixture("namen.zip", "u/namen.zip");
}

TEST(Fahn, NamesInBothForms) {
    TempTree tree;
    MakeNamesTree(tree);
    // The masks' ü and Ü match the host name's ü (UTF-8 on disk) and the members' (0x81 and
    // UTF-8).
    const std::vector<std::string> masks = {"u/GR\xC3\xBC*.*", "u/m\xC3\x9C*.TXT"};
    EXPECT_EQ(Fahn(tree, masks).out,
              Lines({"", "u/",
                     "    gr\xC3\xBC\xC3\x9F"
                     "e.txt                      5  05.03.95  14:30",
                     "    namen.zip<m\x81ll.txt>              1  06.05.97  07:08",
                     "    namen.zip<gr\x81\xE1"
                     "e.txt>             8  06.05.97  07:08"},
                    Locale::C));
    EXPECT_EQ(Fahn(tree, masks, Locale::Utf8).out,
              Lines({"", "u/", "    grüße.txt                        5  05.03.95  14:30",
                     "    namen.zip<müll.txt>              1  06.05.97  07:08",
                     "    namen.zip<grüße.txt>             8  06.05.97  07:08"},
                    Locale::Utf8));
}

// In a locale of another character set the names and texts are converted to it.
TEST(Fahn, NamesInTheLocalesCharacterSet) {
    if (Latin1LocaleDir().empty()) {
        GTEST_SKIP() << "localedef cannot make a de_DE.ISO-8859-1 locale here";
    }
    TempTree tree;
    MakeNamesTree(tree);
    EXPECT_EQ(Fahn(tree, {"u/*.txt"}, Locale::Latin1).out,
              Lines({"", "u/",
                     "    gr\xFC\xDF"
                     "e.txt                        5  05.03.95  14:30",
                     "    namen.zip<m\xFCll.txt>              1  06.05.97  07:08",
                     "    namen.zip<gr\xFC\xDF"
                     "e.txt>             8  06.05.97  07:08"},
                    Locale::Latin1));
    EXPECT_EQ(Fahn(tree, {"--version"}, Locale::Latin1).out, "FAHN Version 3.1b\n");
}

// C1 controls (U+009B is CSI) in file and member names cannot reach the terminal, in any form.
TEST(Fahn, C1ControlsInNamesAreShownAsQuestionMarks) {
    TempTree tree;
    tree.File(
        "c/a\xC2\x9B"
        "1m.txt",
        "x");
    tree.File("c/u.zip", StoredZip({"b\xC2\x9B"
                                    "2J.txt"},
                                   0, 0x0800));
    const std::initializer_list<std::string_view> shown = {
        "", "c/", "    a?1m.txt                         1  05.03.95  14:30",
        "    u.zip<b?2J.txt>                  0  05.03.95  14:30"};
    EXPECT_EQ(Fahn(tree, {"c/*.txt"}, Locale::Utf8).out, Lines(shown, Locale::Utf8));
    if (!Latin1LocaleDir().empty()) {
        EXPECT_EQ(Fahn(tree, {"c/*.txt"}, Locale::Latin1).out, Lines(shown, Locale::Latin1));
    }
    EXPECT_EQ(Fahn(tree, {"c/*.txt"}).out, Lines(shown, Locale::C));
}

TEST(Fahn, FindsDeeperThanAPathCanName) {
    TempTree tree;
    // 5,000 and 8,000 characters deep; the finds come before the deeper directory.
    std::string deep = "deep";
    for (int level = 0; level < 25; ++level) {
        deep += "/" + std::string(200, 'z');
    }
    std::string deeper = deep;
    for (int level = 0; level < 15; ++level) {
        deeper += "/" + std::string(200, 'z');
    }
    tree.Fixture("demo.zip", deep + "/demo.zip");
    tree.File(deep + "/t.txt", "tt");
    tree.File(deeper + "/u.txt", "uuu");
    EXPECT_EQ(Fahn(tree, {"deep/*.txt"}).out,
              Lines({"", deep + "/", kReadme, kGuide,
                     "    t.txt                            2  05.03.95  14:30", "", deeper + "/",
                     "    u.txt                            3  05.03.95  14:30"},
                    Locale::C));
}

TEST(Fahn, NoVirtualFileSystemsAndNoDirectoryTwice) {
    std::string why;
    if (!dos::PrivateMounts(why)) {
        GTEST_SKIP() << why;
    }
    TempTree tree;
    tree.File("m/a/x.txt", "x");
    for (const char* dir : {"m/b", "m/c", "m/p"}) {
        tree.Dir(dir);
    }
    const dos::Mount same(tree.Path("m/a"), tree.Path("m/b"));  // the same directory again
    const dos::Mount inside(tree.Path("m"), tree.Path("m/c"));  // the start inside itself
    const dos::Mount proc("proc", tree.Path("m/p"), "proc");    // a second proc
    for (const dos::Mount* mount : {&same, &inside, &proc}) {
        if (!mount->ok()) {
            GTEST_SKIP() << mount->error();
        }
    }
    EXPECT_EQ(
        Fahn(tree, {"m/*.txt", "m/cpuinfo"}).out,
        Lines({"", "m/a/", "    x.txt                            1  05.03.95  14:30"}, Locale::C));
}

TEST(Fahn, OpensOnlyFilesThatCanBeArchives) {
    TempTree tree;
    const std::vector<std::string> dirs = SomeFilesCanBeArchives(tree);
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {{"o/*.txt"}, {"c.zip", "f.arj"}},
        {{"-s", "o/*.txt"}, {"c.zip", "d.exe", "f.arj", "readme.txt"}},
        {{"-n", "o/*.txt"}, {}},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(FilesOpened(tree, dirs, [&] { out = Fahn(tree, c.args).out; }), c.opened)
            << c.args[0];
        EXPECT_NE(out.find("a.txt"), std::string::npos);
    }
}

// More finds in one archive than are held ahead of the printing walk: it reads that archive
// itself, and the finds are the same.
TEST(Fahn, ArchiveWithMoreFindsThanAreHeldAhead) {
    TempTree tree;
    const std::vector<std::string> names = ArchiveOfManyMembers(tree);
    std::string expected = "\r\nh/\r\n";
    for (const std::string& name : names) {
        expected += "    big.zip<" + name + ">             0  05.03.95  14:30\r\n";
    }
    expected += std::string(kReadme) + "\r\n" + kGuide + "\r\n";
    for (const char* threads : {"0", "4"}) {
        EXPECT_EQ(Fahn(tree, {"h/*.txt"}, Locale::C, {{"DOSHOST_WALK_THREADS", threads}}).out,
                  expected)
            << threads << " threads";
    }
}

// The output with reading threads is the output of the printing walk alone.
TEST(Fahn, ReadingThreadsPrintWhatTheWalkAlonePrints) {
    TempTree tree;
    ManyDirectories(tree, "many");
    const std::vector<std::string> arg_sets[] = {
        {"many/*.txt"},
        {"-s", "-j", "many/*.TXT", "many/*.c"},
        {"-n", "many/f1*.*"},
    };
    for (const auto& args : arg_sets) {
        const std::string alone = Fahn(tree, args, Locale::C, {{"DOSHOST_WALK_THREADS", "0"}}).out;
        EXPECT_GT(std::count(alone.begin(), alone.end(), '\n'), 200) << args[0];
        for (const char* threads : {"1", "4", "16"}) {
            EXPECT_EQ(Fahn(tree, args, Locale::C, {{"DOSHOST_WALK_THREADS", threads}}).out, alone)
                << args[0] << ", " << threads << " threads";
        }
    }
}

}  // namespace
}  // namespace tools_test

namespace tools_test {
namespace {

TEST(Fahn, JumpPromptWithoutATerminalGoesOn) {
    TempTree tree;
    MakeTree(tree);
    // No key can ever come: every prompt counts as answered with "no".
    EXPECT_EQ(Fahn(tree, {"-j", "-n", "top/*.txt"}).out,
              Lines({"", "top/", std::string(kA) + "  Jump?", "", "top/sub/",
                     std::string(kX) + "  Jump?", "", "top/", std::string(kZ) + "  Jump?"},
                    Locale::C));
}

}  // namespace
}  // namespace tools_test
