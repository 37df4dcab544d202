// KAZ end to end: the whole output of the built program for trees made of the fixture archives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "image_builder.h"

namespace tools_test {
namespace {

// Member lines of the fixtures, as unzip -v, arj v, arc v and lha v report the members.
constexpr const char* kReadme =
    "readme.txt        1120        41     3.7      05.03.95  14:30     54F87B15";
// The member holds no bytes, yet its line shows the size 1. The totals count it as 0: together
// with readme.txt and guide.txt they give 1120 + 360 = 1480, so do not add up the printed sizes
// when working out a new totals line.
constexpr const char* kEmpty =
    "empty.dat            1         0     0.0      05.03.95  14:30     00000000";
// The fourth column is the compressed size in percent of the original one, to one decimal: 43 *
// 100 / 360 = 11.94, shown as 11.9.
constexpr const char* kGuideZip =
    "guide.txt          360        43    11.9      05.03.95  14:30     7F0B04D7";
constexpr const char* kOld =
    "old.txt             20         8    40.0      20.11.94  08:05     0751411B";
constexpr const char* kHelloC =
    "hello.c             87        41    47.1      14.07.93  09:15     BDCA9DAB";
constexpr const char* kHelloH =
    "hello.h             16        16   100.0      14.07.93  09:15     EE919CFF";
// ARC and LZH archives store a CRC of 16 bits, so the upper four digits are zeros here and in the
// two lines below, while the ZIP and ARJ members above fill eight digits.
constexpr const char* kNotes =
    "notes.txt          460       150    32.6      31.12.89  18:45     00006F4D";
constexpr const char* kData =
    "data.bin          1024       305    29.8      28.02.98  06:07     00003840";
// Name, size and stamp equal those of kGuideZip, but the compressed size (46 instead of 43), the
// ratio and the CRC differ, so the two lines cannot be exchanged.
constexpr const char* kGuideLzh =
    "guide.txt          360        46    12.8      05.03.95  14:30     0000A7BA";

// Runs KAZ with the tree's root in its options and checks for every run that it ends with 0 and
// writes nothing to stderr. The tests below therefore compare only the output, even where a file
// is broken or nothing is found.
RunResult Kaz(const TempTree& tree, const std::vector<std::string>& args, Locale locale = Locale::C,
              std::map<std::string, std::string> env = {}) {
    RunResult run = RunProgram(kKaz, args, RunOptions{tree.root(), locale, std::move(env)});
    // EXPECT rather than ASSERT: the result is still returned after a failure, so the caller's
    // comparison of the output is reported too. ASSERT would not compile here, as it returns
    // without a value.
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    return run;
}

// The expected bytes are code page 437, written as escapes: 0xCD is the double line, 0x84 is ä and
// 0x81 is ü. An escape takes in every hex digit that follows, which does no harm here because "h"
// and "r" are none.
const std::string kHelpDos =
    Lines({"KAZ   KAtalog Zeigen",
           "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD",
           "Version 3.1c",
           "",
           "KAZ  zeigt die Inhalte von Archiven an.",
           "KAZ  zeigt alle Archive (ZIP, ZOO, ARC, LZH, ARJ, PAK, SQZ).",
           "KAZ  zeigt auch eine Vielzahl bekannter SFX-Files an.",
           "",
           "Kommandozeile: KAZ <Dateimaske> .. <Dateimaske> [-Schalter]",
           "",
           "Schalter : -r Rekurse   Auch Unterverzeichnisse durchsuchen",
           "           -s Skip      SFX-Files nicht untersuchen",
           "           -a All       auf allen Platten ab C rekursiv suchen",
           "           -m Methoden  alle bekannten Filetypen ausgeben",
           "           -? Hilfe     diese Hilfe ausgeben",
           "",
           "Bsp.:  KAZ -r e:\\*.zip *.zoo *.arj",
           "       Stellt auf Laufwerk E: alle ZIPs, ZOOs und ARJs dar.",
           "",
           "Ein Programm der Klockwarden-Suite,",
           "geschrieben und gepflegt vom Klockwarden-Projekt.",
           "",
           "Freie Software: Benutzen, Kopieren und Weitergeben sind erlaubt.",
           "Sie wird ohne jede Gew\x84hr f\x81r Fehlerfreiheit geliefert."},
          Locale::C);

TEST(Kaz, HelpTextInDosBytes) {
    TempTree tree;
    // The sets cover both switch characters, "-" and "/", either case of the letter, and a help
    // switch before and after other arguments. Comparing the whole output also shows that neither
    // a totals line nor the list of -m follows the help.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-?"}, {"/?", "-r"}, {"-h"}, {"/H"}, {"--help"}, {"*.zip", "--help", "-m"}}) {
        // Each ends the program at once.
        EXPECT_EQ(Kaz(tree, args).out, kHelpDos) << testing::PrintToString(args);
    }
}

TEST(Kaz, VersionLine) {
    TempTree tree;
    EXPECT_EQ(Kaz(tree, {"--version"}).out, "KAZ Version 3.1c\r\n");
    // --version stands before -? here and wins, so only the version line appears. The line ends
    // with LF in the UTF-8 locale, where the C locale above has CR LF.
    EXPECT_EQ(Kaz(tree, {"-r", "--version", "-?"}, Locale::Utf8).out, "KAZ Version 3.1c\n");
    // Other words with two dashes are switches whose second character is "-": ignored.
    EXPECT_EQ(Kaz(tree, {"--verbose"}).out,
              Lines({kTotalsRule,
                     "Gesamt:              0         0     0.0    ... in insgesamt 0 Dateien"},
                    Locale::C));
}

// In UTF-8 and in another character set (where the double line becomes "?"), with LF.
TEST(Kaz, HelpTextInOtherForms) {
    struct Form {
        Locale locale;
        std::string rule;
        std::string terms;
    };
    // The source text itself is UTF-8, so the expected strings can hold the letters directly; the
    // Latin-1 form below needs escapes.
    std::vector<Form> forms = {{Locale::Utf8, "════════════════════",
                                "Sie wird ohne jede Gewähr für Fehlerfreiheit geliefert."}};
    // An empty path means that the Latin-1 locale could not be made on this machine. That form is
    // then left out, and the UTF-8 form is still tested.
    if (!Latin1LocaleDir().empty()) {
        forms.push_back({Locale::Latin1, "????????????????????",
                         "Sie wird ohne jede Gew\xE4hr f\xFCr Fehlerfreiheit geliefert."});
    }
    TempTree tree;
    for (const Form& form : forms) {
        const std::string out = Kaz(tree, {"-?"}, form.locale).out;
        // The text is cut at the first blank line, which follows the version, so this compares the
        // first three lines. Without a blank line find returns npos, substr gives the whole output
        // and the comparison fails with the full text shown.
        EXPECT_EQ(out.substr(0, out.find("\n\n")),
                  "KAZ   KAtalog Zeigen\n" + form.rule + "\nVersion 3.1c");
        // The newlines on both sides make this match a whole line, not a part of a longer one.
        EXPECT_NE(out.find("\n" + form.terms + "\n"), std::string::npos);
        EXPECT_EQ(out.find('\r'), std::string::npos);
    }
}

// The methods list: the self-extractor table, two rows to a line. Row 18's archive data is
// searched for, so its overhang shows as 0.
std::string MethodsList(Locale locale) {
    // The heading is built for one half of the line and used twice, as two rows share a line. Ü is
    // the byte 0x9A in code page 437. The literal is split after it because "b" is a hex digit and
    // would otherwise become part of the escape.
    const std::string half =
        std::string("               Methode  Erweit.") + (locale == Locale::C ? "\x9A"
                                                                                "berhang"
                                                                              : "Überhang");
    // The rows run from left to right, then down. There are 19 of them, so the last line has a
    // left half only and ends there without padding; row 18 is the right half of the line before
    // it.
    return Lines({half + half,
                  "       LHArc-SFX 1.13S   .COM      1263       LHArc-SFX 1.13S   .EXE      1295",
                  "       LHArc-SFX 1.13L   .EXE      1870       LHArc-SFX 1.13S   .EXE      1709",
                  "        PKZIP-SFX 1.02   .EXE     15512        PKARC-SFX 3.61   .EXE     13138",
                  "         PKARC-SFX 3.5   .EXE      9758               PAK-SFX   .EXE      8601",
                  "         PKZIP-SFX 1.1   .EXE     12784          PAK 2.51-SFX   .EXE      6867",
                  "       LHA's SFX 2.11S   .EXE      1636         ARJ SFX 1.00g   .EXE     14166",
                  "          ARJ SFX 2.00   .EXE     14060        ARJ SFX 2.00Jr   .EXE      6160",
                  "          ARJ SFX 2.10   .EXE     14666        ARJ SFX 2.10Jr   .EXE      5345",
                  "      LHArc-SFX 1.14aS   .COM      1263  PKZip 2.04 Junior-SF   .EXE         0",
                  "        PKZip 2.04 SFX   .EXE     15563"},
                 locale);
}

TEST(Kaz, MethodsList) {
    TempTree tree;
    EXPECT_EQ(Kaz(tree, {"-m"}).out, MethodsList(Locale::C));
    EXPECT_EQ(Kaz(tree, {"-m"}, Locale::Utf8).out, MethodsList(Locale::Utf8));
}

TEST(Kaz, TotalsWithNothingFound) {
    TempTree tree;
    // Three ways to find nothing: a name that is no archive's, a .zip that begins with "PK" but
    // holds no archive, and a .zip of no bytes. None of them gets a heading, and Kaz checks that
    // none leads to an error message or another exit code.
    tree.File("readme.txt", "no archive");
    tree.File("fake.zip", "PK but no archive at all");
    tree.File("empty.zip", "");
    for (const Locale locale : {Locale::C, Locale::Utf8}) {
        // With no bytes at all the ratio must still print as 0.0. The expected totals in these
        // tests fit a divisor of the size plus one, here 0 / (0 + 1), so there is no division by
        // zero.
        EXPECT_EQ(Kaz(tree, {}, locale).out,
                  Lines({kTotalsRule,
                         "Gesamt:              0         0     0.0    ... in insgesamt 0 Dateien"},
                        locale));
    }
}

TEST(Kaz, ListsMembersSkipsDirectoriesAndCountsZeroSizesAsZero) {
    TempTree tree;
    tree.Fixture("demo.zip", "demo.zip");
    // The named list keeps its array of views alive until the end of the test, and the views point
    // to string literals, so both comparisons can use it. The text is plain ASCII; what differs
    // between the two locales is the line end.
    const std::initializer_list<std::string_view> expected = {
        "",          "PKZip: demo.zip",
        kRule,       kReadme,
        kEmpty,      kGuideZip,
        kTotalsRule, "Gesamt:           1480        84     5.7    ... in insgesamt 3 Dateien"};
    EXPECT_EQ(Kaz(tree, {}).out, Lines(expected, Locale::C));
    EXPECT_EQ(Kaz(tree, {}, Locale::Utf8).out, Lines(expected, Locale::Utf8));
}

TEST(Kaz, ListsMembersOfEveryYearAStampHolds) {
    TempTree tree;
    tree.Fixture("late.zip", "late.zip");  // the second member is dated 2004
    // The year is shown with two digits, 04 for 2004, and the listing goes on to the 1996 member
    // after it. The totals divide by the size plus one: 27 * 100 / (61 + 1) = 43.5, where 61 alone
    // would give 44.3.
    EXPECT_EQ(Kaz(tree, {"*.zip"}).out,
              Lines({"", "PKZip: late.zip", kRule, kOld,
                     "new.txt             20         8    40.0      01.06.04  12:00     001EDFAD",
                     "after.txt           21        11    52.4      02.01.96  23:59     C4D21686",
                     kTotalsRule,
                     "Gesamt:             61        27    43.5    ... in insgesamt 3 Dateien"},
                    Locale::C));
}

// A DOS date packs the years since 1980, the month and the day into 7, 4 and 5 bits: 0x1FA5 is 15,
// 13 and 5, while the good date 0x1E65 is 15, 3 and 5. A DOS time starts with 5 bits for the hour:
// 0xCBC0 >> 11 = 25.
TEST(Kaz, ArchiveWithFailingLaterMemberKeepsEarlierLines) {
    TempTree tree;
    // The second member's month is 13 (date 0x1FA5), the third's hour 25 (time 0xCBC0).
    tree.File("bad.zip", StoredMembersZip({{"first.txt", 5},
                                           {"month.txt", 6, 0, 0x1FA5},
                                           {"hour.txt", 7, 0, 0x1E65, 0xCBC0}}));
    // The bad month already ends the listing of bad.zip, so its third member proves nothing about
    // the hour. This second archive has the bad hour right after a good member.
    tree.File("hour.zip", StoredMembersZip({{"first.txt", 5}, {"hour.txt", 7, 0, 0x1E65, 0xCBC0}}));
    // The failing members are neither listed nor counted: the total is 5 + 5 = 10 bytes in 2
    // files, without the 6 and 7 of the others. The search also goes on to the next archive after
    // the first one fails.
    EXPECT_EQ(Kaz(tree, {"*.zip"}).out,
              Lines({"", "PKZip: bad.zip", kRule,
                     "first.txt            5         0     0.0      05.03.95  14:30     00000000",
                     "", "PKZip: hour.zip", kRule,
                     "first.txt            5         0     0.0      05.03.95  14:30     00000000",
                     kTotalsRule,
                     "Gesamt:             10         0     0.0    ... in insgesamt 2 Dateien"},
                    Locale::C));
}

// A directory member of an LZH archive is no file: not listed, not counted.
TEST(Kaz, SkipsLzhDirectoryMembers) {
    TempTree tree;
    tree.Fixture("dirs.lzh", "dirs.lzh");
    // LZH member names are shown with their directory and cut to 12 columns, which gives
    // "docs/notes.t". The ratio of the totals is 30 * 100 / 31 = 96.8 although both members stand
    // at 100.0.
    EXPECT_EQ(Kaz(tree, {}).out,
              Lines({"", "LHA/LZH: dirs.lzh", kRule,
                     "docs/notes.t        24        24   100.0      31.12.99  23:59     0000892C",
                     "hello.txt            6         6   100.0      15.06.21  10:20     00005A34",
                     kTotalsRule,
                     "Gesamt:             30        30    96.8    ... in insgesamt 2 Dateien"},
                    Locale::C));
}

// A tree of every fixture kind: top level, one level down and two levels down.
void MakeKindsTree(const TempTree& tree) {
    tree.Fixture("demo.zip", "t/demo.zip");
    tree.Fixture("tools.arj", "t/sub/tools.arj");
    tree.Fixture("old.arc", "t/sub/deeper/old.arc");
    tree.Fixture("pack.lzh", "t/a-dir/pack.lzh");
    tree.File("t/sub/readme.txt", "text");
}

TEST(Kaz, RecursesIntoSubdirectoriesInNameOrder) {
    TempTree tree;
    MakeKindsTree(tree);
    // Without -r only the archive directly in t is listed, though the mask matches names further
    // down as well.
    EXPECT_EQ(Kaz(tree, {"t/*.*"}).out,
              Lines({"", "PKZip: t/demo.zip", kRule, kReadme, kEmpty, kGuideZip, kTotalsRule,
                     "Gesamt:           1480        84     5.7    ... in insgesamt 3 Dateien"},
                    Locale::C));
    // Files and subdirectories are taken in one common name order, so the archive in a-dir comes
    // before demo.zip and those in sub after it. The totals cover the whole walk: 1384 + 1480 +
    // 460 + 103 = 3427 bytes in 2 + 3 + 1 + 2 = 8 files.
    const std::string recursed =
        Lines({"",
               "LHA/LZH: t/a-dir/pack.lzh",
               kRule,
               kData,
               kGuideLzh,
               "",
               "PKZip: t/demo.zip",
               kRule,
               kReadme,
               kEmpty,
               kGuideZip,
               "",
               "PKArc/PKPak: t/sub/deeper/old.arc",
               kRule,
               kNotes,
               "",
               "ARJ: t/sub/tools.arj",
               kRule,
               kHelloC,
               kHelloH,
               kTotalsRule,
               "Gesamt:           3427       642    18.7    ... in insgesamt 8 Dateien"},
              Locale::C);
    // A directory with no mask after it searches for the archive extensions, which gives the same
    // listing as the mask "*" two lines below.
    EXPECT_EQ(Kaz(tree, {"-r", "t/"}).out, recursed);
    EXPECT_EQ(Kaz(tree, {"t\\", "-R"}).out, recursed);         // "\" is "/", switches in any case
    EXPECT_EQ(Kaz(tree, {"-rs", "-x", "t/*"}).out, recursed);  // -rs is -r, -x is ignored
}

TEST(Kaz, FirstDirectoryPartIsTheStartAndMasksCollect) {
    TempTree tree;
    MakeKindsTree(tree);
    // The walk starts in t/sub, from the first argument. The "t/" of the second one does not move
    // it, so demo.zip in t is not reached although *.zip asks for it. Masks match in any case:
    // *.ARJ finds tools.arj.
    EXPECT_EQ(Kaz(tree, {"-r", "t/sub/*.arc", "t/*.ARJ", "*.zip"}).out,
              Lines({"", "PKArc/PKPak: t/sub/deeper/old.arc", kRule, kNotes, "",
                     "ARJ: t/sub/tools.arj", kRule, kHelloC, kHelloH, kTotalsRule,
                     "Gesamt:            563       207    36.7    ... in insgesamt 3 Dateien"},
                    Locale::C));
}

TEST(Kaz, ExclusionMasks) {
    TempTree tree;
    tree.Fixture("demo.zip", "demo.zip");
    tree.Fixture("late.zip", "late.zip");
    tree.Fixture("tools.arj", "tools.arj");
    // Masks add names, exclusion masks remove theirs, in order.
    // The first directory part sets the start, also when it comes with a later mask.
    EXPECT_EQ(Kaz(tree, {"*.zip", "./-LATE*.*"}).out,
              Lines({"", "PKZip: ./demo.zip", kRule, kReadme, kEmpty, kGuideZip, kTotalsRule,
                     "Gesamt:           1480        84     5.7    ... in insgesamt 3 Dateien"},
                    Locale::C));
    // A list that starts with an exclusion starts from every name.
    EXPECT_EQ(Kaz(tree, {"./-*.zip"}).out,
              Lines({"", "ARJ: ./tools.arj", kRule, kHelloC, kHelloH, kTotalsRule,
                     "Gesamt:            103        57    54.8    ... in insgesamt 2 Dateien"},
                    Locale::C));
}

TEST(Kaz, AllDrivesWalksTheRootTree) {
    TempTree tree;
    tree.Fixture("tools.arj", "disk/tools.arj");
    tree.Fixture("old.arc", "disk/home/old.arc");
    tree.Fixture("demo.zip", "elsewhere/demo.zip");
    // DOSHOST_ROOT makes the directory disk the root that -a walks, so the test stays inside its
    // own tree and does not search the machine's drives.
    const std::map<std::string, std::string> env = {{"DOSHOST_ROOT", "disk"}};
    const std::string root_only =
        Lines({"", "ARJ: disk/tools.arj", kRule, kHelloC, kHelloH, kTotalsRule,
               "Gesamt:            103        57    54.8    ... in insgesamt 2 Dateien"},
              Locale::C);
    EXPECT_EQ(Kaz(tree, {"-a"}, Locale::C, env).out, root_only);
    // With -a the directory part of a mask does not count: elsewhere/demo.zip stays out, and the
    // output equals that of -a alone.
    EXPECT_EQ(Kaz(tree, {"-a", "elsewhere/*.*"}, Locale::C, env).out, root_only);
    // The subdirectories of the root are searched only when -r is given too; home sorts before
    // tools.arj and so comes first.
    EXPECT_EQ(Kaz(tree, {"-a", "-r"}, Locale::C, env).out,
              Lines({"", "PKArc/PKPak: disk/home/old.arc", kRule, kNotes, "", "ARJ: disk/tools.arj",
                     kRule, kHelloC, kHelloH, kTotalsRule,
                     "Gesamt:            563       207    36.7    ... in insgesamt 3 Dateien"},
                    Locale::C));
}

TEST(Kaz, MemberNamesInCodePage437AndUtf8) {
    TempTree tree;
    tree.Fixture("namen.zip", "namen.zip");
    // The first member's name is the code page 437 byte 0x81 (ü); the second is marked UTF-8.
    EXPECT_EQ(
        Kaz(tree, {}).out,
        Lines(
            {"", "PKZip: namen.zip", kRule,
             "m\x81ll.txt             1         1   100.0      06.05.97  07:08     8CDC1683",
             "gr\x81\xE1"
             "e.txt            8         8   100.0      06.05.97  07:08     152E9449",
             kTotalsRule, "Gesamt:              9         9    90.0    ... in insgesamt 2 Dateien"},
            Locale::C));
    // The columns count letters, not bytes: ü takes two bytes in UTF-8, but the blanks after the
    // name are the same as in the C locale.
    EXPECT_EQ(Kaz(tree, {}, Locale::Utf8).out,
              Lines({"", "PKZip: namen.zip", kRule,
                     "müll.txt             1         1   100.0      06.05.97  07:08     8CDC1683",
                     "grüße.txt            8         8   100.0      06.05.97  07:08     152E9449",
                     kTotalsRule,
                     "Gesamt:              9         9    90.0    ... in insgesamt 2 Dateien"},
                    Locale::Utf8));
}

// In a locale of another character set the names are converted to it.
TEST(Kaz, OutputInTheLocalesCharacterSet) {
    if (Latin1LocaleDir().empty()) {
        GTEST_SKIP() << "localedef cannot make a de_DE.ISO-8859-1 locale here";
    }
    TempTree tree;
    tree.Fixture("namen.zip", "namen.zip");
    tree.Fixture("old.arc",
                 "Gr\xC3\xBC\xC3\x9F"
                 "e/alt.arc");
    // Both kinds of name are converted here: the host's path in the heading from UTF-8, and the
    // member names from code page 437 and UTF-8. In Latin-1 ü is 0xFC and ß is 0xDF.
    EXPECT_EQ(
        Kaz(tree, {"-r"}, Locale::Latin1).out,
        Lines(
            {"",
             "PKArc/PKPak: Gr\xFC\xDF"
             "e/alt.arc",
             kRule, kNotes, "", "PKZip: namen.zip", kRule,
             "m\xFCll.txt             1         1   100.0      06.05.97  07:08     8CDC1683",
             "gr\xFC\xDF"
             "e.txt            8         8   100.0      06.05.97  07:08     152E9449",
             kTotalsRule, "Gesamt:            469       159    33.8    ... in insgesamt 3 Dateien"},
            Locale::Latin1));
}

// C1 controls (U+009B is CSI) in member names cannot reach the terminal.
TEST(Kaz, C1ControlsInNamesAreShownAsQuestionMarks) {
    TempTree tree;
    // 0x0800 is the ZIP flag that marks a name as UTF-8, so the bytes C2 9B are read as the one
    // character U+009B and give one "?", not two. The literal is split because "2" is a hex digit.
    tree.File("u.zip", StoredZip({"b\xC2\x9B"
                                  "2J.txt"},
                                 0, 0x0800));
    for (const Locale locale : {Locale::C, Locale::Utf8}) {
        EXPECT_EQ(
            Kaz(tree, {}, locale).out,
            Lines({"", "PKZip: u.zip", kRule,
                   "b?2J.txt             1         0     0.0      05.03.95  14:30     00000000",
                   kTotalsRule,
                   "Gesamt:              0         0     0.0    ... in insgesamt 1 Dateien"},
                  locale));
    }
}

// Copies by range, not through a C string, because archive bytes contain zeros and the text must
// not end at the first one.
std::string Bytes(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A member name is UTF-8 when the archive was made on Unix with valid UTF-8 names (what
// Info-ZIP writes there: unzip -l shows grüße.txt, Ärger/Überlänge.txt, m?ll.txt) or when a
// Unicode path field belongs to the stored name (unzip -l shows Preis€.txt).
TEST(Kaz, MemberNamesFromUnixAndUnicodePathFields) {
    TempTree tree;
    tree.Fixture("unix-utf8.zip", "unix-utf8.zip");
    arc::test::ZipLayout layout;
    // The field is made from both names because it carries a CRC of the stored one. A reader may
    // use the Unicode name only while that CRC still fits the name in the header.
    layout.Extra = {arc::test::UnicodePathField("Preis_.txt", "Preis\xE2\x82\xAC.txt")};
    tree.File("preis.zip",
              Bytes(arc::test::ZipArchive(
                  {{"Preis_.txt", "12", 2, arc::test::Stamp(1995, 3, 5, 14, 30, 0), 0x12345678, 0}},
                  layout)));
    const std::string totals =
        "Gesamt:             27        27    96.4    ... in insgesamt 4 Dateien";
    // The third name of unix-utf8.zip holds the byte 0xFC, which is not valid UTF-8, so it is read
    // as code page 437, where 0xFC is ⁿ. Überlänge.tx is cut after 12 letters, and its directory
    // is not shown, unlike with LZH.
    EXPECT_EQ(Kaz(tree, {}, Locale::Utf8).out,
              Lines({"", "PKZip: preis.zip", kRule,
                     "Preis€.txt           2         2   100.0      05.03.95  14:30     12345678",
                     "", "PKZip: unix-utf8.zip", kRule,
                     "grüße.txt           18        18   100.0      05.04.23  06:07     6B53E1DA",
                     "Überlänge.tx         5         5   100.0      05.04.23  06:07     915A0F63",
                     "mⁿll.txt             2         2   100.0      05.04.23  06:07     715FEE0B",
                     kTotalsRule, totals},
                    Locale::Utf8));
    // Code page 437 has no euro sign, so it becomes "?". The byte 0xFC comes out unchanged, since
    // it was read as code page 437 and is written in it again.
    EXPECT_EQ(
        Kaz(tree, {}).out,
        Lines({"", "PKZip: preis.zip", kRule,
               "Preis?.txt           2         2   100.0      05.03.95  14:30     12345678", "",
               "PKZip: unix-utf8.zip", kRule,
               "gr\x81\xE1"
               "e.txt           18        18   100.0      05.04.23  06:07     6B53E1DA",
               "\x9A"
               "berl\x84nge.tx         5         5   100.0      05.04.23  06:07     915A0F63",
               "m\xFCll.txt             2         2   100.0      05.04.23  06:07     715FEE0B",
               kTotalsRule, totals},
              Locale::C));
}

// Members after junk between members, and an archive whose directory offsets leave out the
// bytes put in front of it while its members have data descriptors without signature: the
// members unzip -l shows (a.txt, b.txt, c.txt).
TEST(Kaz, MembersAfterJunkAndWithShiftedOffsets) {
    TempTree tree;
    const std::uint32_t stamp = arc::test::Stamp(1995, 3, 5, 14, 30, 0);
    // The listing reports what the headers say and does not unpack: a.txt is shown with 10 bytes
    // and the CRC 11111111 although its data is just "AAAA". Made-up CRCs like these make it plain
    // which header a line came from.
    const std::vector<arc::test::Member> members = {{"a.txt", "AAAA", 10, stamp, 0x11111111, 8},
                                                    {"docs/b.txt", "BB", 2, stamp, 0x22222222, 0},
                                                    {"c.txt", "CCC", 3, stamp, 0x33333333, 0}};
    arc::test::ZipLayout junk;
    junk.JunkAfter = {"JUNK!"};
    tree.File("junk.zip", Bytes(arc::test::ZipArchive(members, junk)));
    arc::test::ZipLayout shifted;
    shifted.Descriptor = 2;
    shifted.Prefix = "MZ stub";
    // Only the end record counts the 7 bytes of "MZ stub". The offsets in the directory are 7 too
    // low, so a reader that used them unchanged would look for the members in the wrong place.
    shifted.PrefixOffsets = arc::test::ZipLayout::PrefixIn::EndRecordOnly;
    tree.File("shifted.zip", Bytes(arc::test::ZipArchive(members, shifted)));
    constexpr const char* kA =
        "a.txt               10         4    40.0      05.03.95  14:30     11111111";
    constexpr const char* kB =
        "b.txt                2         2   100.0      05.03.95  14:30     22222222";
    constexpr const char* kC =
        "c.txt                3         3   100.0      05.03.95  14:30     33333333";
    // Both archives must give the same three lines, hence the shared constants. The totals are
    // twice 15 and twice 9, with the ratio 18 * 100 / 31 = 58.1.
    EXPECT_EQ(Kaz(tree, {}).out,
              Lines({"", "PKZip: junk.zip", kRule, kA, kB, kC, "", "PKZip: shifted.zip", kRule, kA,
                     kB, kC, kTotalsRule,
                     "Gesamt:             30        18    58.1    ... in insgesamt 6 Dateien"},
                    Locale::C));
}

TEST(Kaz, HostNamesAreShownAsTheyAre) {
    TempTree tree;
    tree.Fixture("old.arc",
                 "Gr\xC3\xBC\xC3\x9F"
                 "e/alt.arc");
    const std::initializer_list<std::string_view> lines = {
        "",
        "PKArc/PKPak: Gr\xC3\xBC\xC3\x9F"
        "e/alt.arc",
        kRule,
        kNotes,
        kTotalsRule,
        "Gesamt:            460       150    32.5    ... in insgesamt 1 Dateien"};
    // The heading keeps the UTF-8 bytes of the path even in the C locale, where member names are
    // converted to code page 437. The path can therefore be used again as it was printed.
    EXPECT_EQ(Kaz(tree, {"-r"}).out, Lines(lines, Locale::C));
    EXPECT_EQ(Kaz(tree, {"-r"}, Locale::Utf8).out, Lines(lines, Locale::Utf8));
}

TEST(Kaz, SelfExtractorsUnlessSkipped) {
    TempTree tree;
    tree.File("setup.exe", SelfExtractor(ReadFile(FixturePath("demo.zip"))));
    EXPECT_EQ(Kaz(tree, {"*.exe"}).out,
              Lines({"", "PKZip: setup.exe", kRule, kReadme, kEmpty, kGuideZip, kTotalsRule,
                     "Gesamt:           1480        84     5.7    ... in insgesamt 3 Dateien"},
                    Locale::C));
    // With -s the .exe is not examined although the mask names it, so it adds neither a heading
    // nor members to the totals.
    EXPECT_EQ(Kaz(tree, {"-s", "*.exe"}).out,
              Lines({kTotalsRule,
                     "Gesamt:              0         0     0.0    ... in insgesamt 0 Dateien"},
                    Locale::C));
    EXPECT_EQ(Kaz(tree, {}).out,  // "*.$" names archive extensions only
              Lines({kTotalsRule,
                     "Gesamt:              0         0     0.0    ... in insgesamt 0 Dateien"},
                    Locale::C));
}

// More members than 16 bits count and more bytes than 32 bits hold: the totals stay right and
// widen their columns.
TEST(Kaz, TotalsDoNotWrap) {
    TempTree tree;
    std::vector<std::string> names;
    for (int i = 0; i < 40000; ++i) {
        // Counting from 100000 keeps the names at one length, so they all stand alike in the
        // columns and sort in the order in which they are stored.
        names.push_back('m' + std::to_string(100000 + i) + ".txt");
    }
    // 40000 is above 32767, the largest signed 16-bit number, and 40000 * 2000000000 =
    // 80000000000000 is far above 4294967295, the largest unsigned 32-bit one.
    tree.File("big.zip", StoredZip(names, 2000000000));
    const std::string out = Kaz(tree, {}).out;
    const std::string head =
        Lines({"", "PKZip: big.zip", kRule,
               "m100000.txt 2000000000         0     0.0      05.03.95  14:30     00000000",
               "m100001.txt 2000000000         0     0.0      05.03.95  14:30     00000000"},
              Locale::C);
    const std::string tail = Lines(
        {"m139999.txt 2000000000         0     0.0      05.03.95  14:30     00000000", kTotalsRule,
         "Gesamt:      80000000000000         0     0.0    ... in insgesamt 40000 Dateien"},
        Locale::C);
    // Only the start and the end are compared, which keeps a failure readable. This check must
    // come first and stop the test: with a shorter output the subtraction below would wrap and
    // substr would throw.
    ASSERT_GT(out.size(), head.size() + tail.size());
    EXPECT_EQ(out.substr(0, head.size()), head);
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

// Numbers keep the columns they fit; one that fills its column or needs more stands after a
// blank, so that it never runs into the column before it.
TEST(Kaz, WideNumbersNeverRunTogether) {
    TempTree tree;
    tree.File("wide.zip", StoredMembersZip({{"small.txt", 5},
                                            {"abcdefgh.txt", 4294967295u},
                                            {"alpha.txt", 4294967295u, 4294967295u}}));
    tree.File("ratio.zip", StoredMembersZip({{"ratio.txt", 1, 4294967295u}}));
    const std::string ratio =
        "ratio.txt            1 4294967295 429496729500.0      05.03.95  14:30     00000000";
    // A name of 12 letters leaves no gap before a size of 10 digits, so a blank is put in and the
    // rest of the line moves right by one. The shorter alpha.txt already leaves blanks, and its
    // size stays in place; its compressed size fills its column and gets the blank.
    EXPECT_EQ(Kaz(tree, {}).out,
              Lines({"", "PKZip: ratio.zip", kRule, ratio, "", "PKZip: wide.zip", kRule,
                     "small.txt            5         0     0.0      05.03.95  14:30     00000000",
                     "abcdefgh.txt 4294967295         0     0.0      05.03.95  14:30     00000000",
                     "alpha.txt   4294967295 4294967295   100.0      05.03.95  14:30     00000000",
                     kTotalsRule,
                     "Gesamt:      8589934596 8589934590   100.0    ... in insgesamt 4 Dateien"},
                    Locale::C));
    // The ratio differs between the member line and the totals because the totals divide by the
    // size plus one: 4294967295 * 100 / 1 = 429496729500.0 above, but / 2 = 214748364750.0 here.
    EXPECT_EQ(
        Kaz(tree, {"ratio.zip"}).out,
        Lines({"", "PKZip: ratio.zip", kRule, ratio, kTotalsRule,
               "Gesamt:              1 4294967295 214748364750.0    ... in insgesamt 1 Dateien"},
              Locale::C));
}

TEST(Kaz, ListsArchivesDeeperThanAPathCanName) {
    TempTree tree;
    std::string deep = "deep";
    // Each level adds 201 characters, so the directory path has 4 + 30 * 201 = 6034, more than the
    // 4096 that Linux takes in one path. A single name of 200 stays within the usual limit of 255.
    for (int level = 0; level < 30; ++level) {
        deep += "/" + std::string(200, 'z');
    }
    tree.Fixture("demo.zip", deep + "/demo.zip");
    EXPECT_EQ(
        Kaz(tree, {"-r", "deep/"}).out,
        Lines({"", "PKZip: " + deep + "/demo.zip", kRule, kReadme, kEmpty, kGuideZip, kTotalsRule,
               "Gesamt:           1480        84     5.7    ... in insgesamt 3 Dateien"},
              Locale::C));
}

TEST(Kaz, OpensOnlyFilesThatCanBeArchives) {
    TempTree tree;
    const std::vector<std::string> dirs = SomeFilesCanBeArchives(tree);
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> opened;
    };
    // With *.* files of other extensions are opened as well, since they may be self-extractors.
    // Either -s or the default search for archive extensions is enough to leave d.exe and
    // readme.txt unopened.
    const Case cases[] = {
        {{"-r", "o/*.*"}, {"c.zip", "d.exe", "f.arj", "readme.txt"}},
        {{"-r", "-s", "o/*.*"}, {"c.zip", "f.arj"}},
        {{"-r", "o/"}, {"c.zip", "f.arj"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilesOpened(tree, dirs, [&] { Kaz(tree, c.args); }), c.opened) << c.args[1];
    }
}

// More members in one archive than are held ahead of the listing: the lister reads that
// archive itself, and the listing is the same.
TEST(Kaz, ArchiveWithMoreMembersThanAreHeldAhead) {
    TempTree tree;
    const std::vector<std::string> names = ArchiveOfManyMembers(tree);
    std::string expected = "\r\nPKZip: h/big.zip\r\n" + std::string(kRule) + "\r\n";
    // The members are empty, so each line shows the size 1 while the totals below stay at the 1480
    // bytes of demo.zip. The fixed run of blanks fits only names of one length.
    for (const std::string& name : names) {
        expected += name + "          1         0     0.0      05.03.95  14:30     00000000\r\n";
    }
    expected +=
        Lines({"", "PKZip: h/demo.zip", kRule, kReadme, kEmpty, kGuideZip, kTotalsRule,
               "Gesamt:           1480        84     5.7    ... in insgesamt 70003 Dateien"},
              Locale::C);
    // The archive with many members is listed once with no reading threads and once with 4.
    // demo.zip after it shows that the walk goes on in order past such an archive.
    for (const char* threads : {"0", "4"}) {
        EXPECT_EQ(Kaz(tree, {"h/*.zip"}, Locale::C, {{"DOSHOST_WALK_THREADS", threads}}).out,
                  expected)
            << threads << " threads";
    }
}

TEST(Kaz, ReadingThreadsPrintWhatTheWalkAlonePrints) {
    TempTree tree;
    ManyDirectories(tree, "many");
    const std::vector<std::string> arg_sets[] = {{"-r", "many/"}, {"-r", "many/*.*"}, {"many/"}};
    for (const auto& args : arg_sets) {
        // The run without reading threads is the reference, so the comparison needs no written
        // listing for the many directories. Any change in order, or a line lost or doubled by the
        // threads, shows as a difference.
        const std::string alone = Kaz(tree, args, Locale::C, {{"DOSHOST_WALK_THREADS", "0"}}).out;
        for (const char* threads : {"1", "4", "16"}) {
            EXPECT_EQ(Kaz(tree, args, Locale::C, {{"DOSHOST_WALK_THREADS", threads}}).out, alone)
                << args.back() << ", " << threads << " threads";
        }
    }
}

}  // namespace
}  // namespace tools_test
