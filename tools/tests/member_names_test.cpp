// Member names as today's archivers store them, for both programs: what KAZ lists and what FAHN
// finds with *.txt. The names are matched whole; what is shown keeps its 12 columns. UTF-8
// names show in code page 437, "?" where it has no letter (the emoji of 😀smile.txt).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "image_builder.h"

namespace tools_test {
namespace {

// The braces pick the string constructor that takes two iterators, so zero bytes inside an archive
// are copied like others.
std::string AsText(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Junk after the first of three members, the directory listing them in `order`.
std::string JunkAfterFirstMember(std::vector<std::size_t> order) {
    const std::uint32_t stamp = arc::test::Stamp(1995, 3, 5, 14, 30, 0);
    arc::test::ZipLayout layout;
    layout.JunkAfter = {"JUNK!"};
    layout.DirectoryOrder = std::move(order);
    return AsText(arc::test::ZipArchive({{"a.txt", "AAAA", 10, stamp, 0x11111111, 8},
                                         {"docs/b.txt", "BB", 2, stamp, 0x22222222, 0},
                                         {"c.txt", "CCC", 3, stamp, 0x33333333, 0}},
                                        layout));
}

// Layouts fills this by position, without field names, so the order of the fields matters:
// swapping two of the strings would still compile and only change what is compared.
struct Layout {
    const char* what;
    std::string file;                  // in the directory a/
    std::string bytes;                 // the archive
    std::string kind;                  // of KAZ's heading
    std::vector<std::string> members;  // KAZ's member lines
    std::string totals;
    // These can be fewer than the member lines: c.dat in winzip.zip is listed by KAZ but does not
    // match *.txt.
    std::vector<std::string> finds;  // FAHN's lines for *.txt
};

// The fixtures' members are dated 2001-02-03 04:05:06 UTC, the built ZIPs' 1995-03-05 14:30.
const std::string kReadme01 =
    "readme-first         7         7   100.0      03.02.01  04:05     16E490B3";
const std::string kReadme95 =
    "readme-first         7         7   100.0      05.03.95  14:30     16E490B3";
const std::string kReadmeLzh =
    "readme-first         7         7   100.0      03.02.01  04:05     000080C3";
// The sizes are 10 + 2 + 3 = 15 and 4 + 2 + 3 = 9. The ratio divides by the size plus one: 9 * 100
// / 16 = 56.25, rounded up to 56.3.
const std::string kJunkTotals =
    "Gesamt:             15         9    56.3    ... in insgesamt 3 Dateien";
// Both directory orders share these lines: the listing follows the place of the members in the
// file, not the order in which the directory names them.
const std::vector<std::string> kJunkMembers = {
    "a.txt               10         4    40.0      05.03.95  14:30     11111111",
    "b.txt                2         2   100.0      05.03.95  14:30     22222222",
    "c.txt                3         3   100.0      05.03.95  14:30     33333333",
};
// FAHN shows the original size, so a.txt stands with 10 here and not with its 4 compressed bytes.
const std::vector<std::string> kJunkFinds = {
    "    junk.zip<a.txt>                 10  05.03.95  14:30",
    "    junk.zip<b.txt>                  2  05.03.95  14:30",
    "    junk.zip<c.txt>                  3  05.03.95  14:30",
};

std::vector<Layout> Layouts() {
    // Where a member has no bytes the two programs differ: link.txt shows the size 1 in KAZ's line
    // and 0 in FAHN's, and adds 0 to the totals, 7 + 0 + 6 = 13. LZH names keep their directory
    // within the 12 columns, as in d/sub/b.txt, while ZIP and ARJ names show the last part only.
    // An emoji takes four bytes in UTF-8 but gives a single "?".
    std::vector<Layout> layouts = {
        {"arj a -r -a1: directories of file type 3, UTF-8 names of a Unix host, a long name",
         "names.arj",
         ReadFile(FixturePath("names.arj")),
         "ARJ",
         {"a.txt                3         3   100.0      03.02.01  04:05     ED6F7A7A",
          "b.txt                2         2   100.0      03.02.01  04:05     46EA081F",
          "gr\x81\xE1"
          "e.txt            8         8   100.0      03.02.01  04:05     152E9449",
          kReadme01, "?smile.txt           6         6   100.0      03.02.01  04:05     A26A9101"},
         "Gesamt:             26        26    96.3    ... in insgesamt 5 Dateien",
         {"    names.arj<a.txt>                 3  03.02.01  04:05",
          "    names.arj<b.txt>                 2  03.02.01  04:05",
          "    names.arj<gr\x81\xE1"
          "e.txt>             8  03.02.01  04:05",
          "    names.arj<readme-first>          7  03.02.01  04:05",
          "    names.arj<?smile.txt>            6  03.02.01  04:05"}},
        {"lha: directories, names longer than 12 characters with their directory",
         "names.lzh",
         ReadFile(FixturePath("names.lzh")),
         "LHA/LZH",
         {kReadmeLzh, "d/sub/b.txt          2         2   100.0      03.02.01  04:05     000007A2",
          "d/sub/deep/a         3         3   100.0      03.02.01  04:05     00008B2F"},
         "Gesamt:             12        12    92.3    ... in insgesamt 3 Dateien",
         {"    names.lzh<readme-first>          7  03.02.01  04:05",
          "    names.lzh<d/sub/b.txt>           2  03.02.01  04:05",
          "    names.lzh<d/sub/deep/a>          3  03.02.01  04:05"}},
        {"LHa for UNIX: a symbolic link, a UTF-8 name in a directory",
         "link.lzh",
         AsText(arc::test::LzhUnixLinkAndNames()),
         "LHA/LZH",
         {kReadmeLzh, "link.txt             1         0     0.0      03.02.01  04:05     00000000",
          "d/?smile.txt         6         6   100.0      03.02.01  04:05     00001CD0"},
         "Gesamt:             13        13    92.9    ... in insgesamt 3 Dateien",
         {"    link.lzh<readme-first>           7  03.02.01  04:05",
          "    link.lzh<link.txt>               0  03.02.01  04:05",
          "    link.lzh<d/?smile.txt>           6  03.02.01  04:05"}},
        {"zip: a Unicode path field holding an overlong form, directories",
         "names.zip",
         ReadFile(FixturePath("names.zip")),
         "PKZip",
         {kReadme01, "del?.txt             4         4   100.0      03.02.01  04:05     F2817B36",
          "b.txt                2         2   100.0      03.02.01  04:05     46EA081F"},
         "Gesamt:             13        13    92.9    ... in insgesamt 3 Dateien",
         {"    names.zip<readme-first>          7  03.02.01  04:05",
          "    names.zip<del?.txt>              4  03.02.01  04:05",
          "    names.zip<b.txt>                 2  03.02.01  04:05"}},
        {"WinZip: Unicode path fields with backslashes",
         "winzip.zip",
         AsText(arc::test::WinZipBackslashPaths()),
         "PKZip",
         {"\x81.txt                3         3   100.0      05.03.95  14:30     55240555",
          "readme.txt           6         6   100.0      05.03.95  14:30     363A3020",
          "b.txt                2         2   100.0      05.03.95  14:30     F6C7F2C4",
          "c.dat                2         2   100.0      05.03.95  14:30     EFDCC385"},
         "Gesamt:             13        13    92.9    ... in insgesamt 4 Dateien",
         {"    winzip.zip<\x81.txt>                3  05.03.95  14:30",
          "    winzip.zip<readme.txt>           6  05.03.95  14:30",
          "    winzip.zip<b.txt>                2  05.03.95  14:30"}},
        {"junk after the first member, the directory in the order 2, 0, 1", "junk.zip",
         JunkAfterFirstMember({2, 0, 1}), "PKZip", kJunkMembers, kJunkTotals, kJunkFinds},
        {"junk after the first member, the directory in the order 1, 2, 0", "junk.zip",
         JunkAfterFirstMember({1, 2, 0}), "PKZip", kJunkMembers, kJunkTotals, kJunkFinds},
    };
    // The host number in the ZIP decides whether a backslash separates directories. For these
    // three it does, so only the last part of the name is shown, as in deep.txt, and the expected
    // lines are the same for each.
    for (const int host : {0, 11, 14}) {
        layouts.push_back(
            {"backslashes of an MS-DOS, NTFS or VFAT host",
             "dos.zip",
             AsText(arc::test::ZipBackslashNames(static_cast<std::uint8_t>(host))),
             "PKZip",
             {"deep.txt             5         5   100.0      05.03.95  14:30     279EB882",
              kReadme95},
             "Gesamt:             12        12    92.3    ... in insgesamt 2 Dateien",
             {"    dos.zip<deep.txt>                5  05.03.95  14:30",
              "    dos.zip<readme-first>            7  05.03.95  14:30"}});
    }
    return layouts;
}

// In DOS bytes (the C locale): code page 437, "?" for what it cannot show, CR LF.
std::string LinesOf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

TEST(MemberNames, TodaysLayoutsInBothPrograms) {
    for (const Layout& layout : Layouts()) {
        // Several layouts use the same file name, junk.zip or dos.zip, so the description is
        // needed to tell which one failed.
        SCOPED_TRACE(layout.what);
        TempTree tree;
        tree.File("a/" + layout.file, layout.bytes);
        const RunOptions options{tree.root(), Locale::C, {}};
        const RunResult kaz = RunProgram(kKaz, {"a/*.*"}, options);
        // The parts follow the order of KAZ's output: a blank line, the heading with the path as
        // found, the rule, the members, the short rule and the totals.
        std::vector<std::string> listing = {"", layout.kind + ": a/" + layout.file,
                                            "-----Name------Orginal--Kompress--Verhaelt.------"
                                            "Datum---Zeit-------CRC---"};
        listing.insert(listing.end(), layout.members.begin(), layout.members.end());
        listing.push_back("              --------  --------   -----");
        listing.push_back(layout.totals);
        EXPECT_EQ(kaz.out, LinesOf(listing));
        EXPECT_EQ(kaz.exit_code, 0);

        const RunResult fahn = RunProgram(kFahn, {"a/*.txt"}, options);
        // FAHN names the directory once and puts its finds below it. Nothing follows them, so the
        // output ends with the last find.
        std::vector<std::string> finds = {"", "a/"};
        finds.insert(finds.end(), layout.finds.begin(), layout.finds.end());
        EXPECT_EQ(fahn.out, LinesOf(finds));
        EXPECT_EQ(fahn.exit_code, 0);
    }
}

}  // namespace
}  // namespace tools_test
