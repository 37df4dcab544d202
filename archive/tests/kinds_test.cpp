/*
 * Tests how an archive's kind is recognised, first from the path and then, for programs, from the
 * markers in the self-extractor table. Images built from a table row stand in for real programs,
 * and after DetectKind the tests check where the file was left, since that is where the archive
 * starts. ARC_LISTER chooses between two sets of expected results, one for the lister and one for
 * the finder.
 */
#include "arc/kinds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arc/archive.h"
#include "arc/archive_file.h"
#include "test_support.h"

namespace arc {
namespace {

using test::Image;
using test::kEveryKind;

// A file that fails the test if anything reads it.
ArchiveFile EmptyFile() {
    return ArchiveFile::FromBytes({});
}

// One path with the kind expected in each build; ARC_LISTER picks the column.
struct PathCase {
    const char* path;
    ArcKind lister;
    ArcKind finder;
};

const PathCase kPathCases[] = {
    {"X.ZIP", kKindZip, kKindZip},
    {"dir/x.zip", kKindZip, kKindZip},
    {"X.LZH", kKindLzh, kKindLzh},
    {"X.LHA", kKindLzh, kKindLzh},
    {"X.PAK", kKindPak, kKindPak},
    {"X.ARC", kKindArc, kKindArc},
    {"X.ARJ", kKindArj, kKindArj},
    {"X.ZOO", kKindZoo, kKindZoo},
    {"X.SQZ", kKindSqz, kKindSqz},
    {"X.A07", kKindArj, kKindNone},
    {"X.A1B", kKindNone, kKindNone},
    {"BACKXZIP", kKindZip, kKindNone},  // lister: pass 2 ignores the first character
    {"X.ZI", kKindNone, kKindNone},
    {"OLD.ZIP/NEW.ZIP", kKindZip, kKindNone},  // finder: first dotted ZIP is not at the end
    {"release-1.2.3.zip", kKindZip, kKindZip},
    {"README", kKindNone, kKindNone},
};

TEST(DetectKind, ByExtensionWithoutReading) {
    const ArchiveReader reader(kEveryKind);
    for (const auto& c : kPathCases) {
        // The file holds no bytes, so a kind can only come from the path. The position must still
        // be 0 afterwards.
        ArchiveFile f = EmptyFile();
        EXPECT_EQ(reader.DetectKind(f, c.path), ARC_LISTER ? c.lister : c.finder) << c.path;
        EXPECT_EQ(f.Position(), 0) << c.path;
    }
}

#if ARC_LISTER
// ExtKind sees four characters and does not fold case, so ".zip" gives 0. "XZIP" matches because
// the first character is ignored, whereas in "ZOO" that leaves only "OO". ARJ volumes need two
// digits: ".A99" is 4, ".AB1" is 0.
TEST(ExtKind, PassesOneAndTwo) {
    struct Case {
        const char* text;
        ArcKind kind;
    };
    const Case cases[] = {
        {".ARC", 1}, {".ZIP", 3}, {".A%%", 4}, {".A99", 4}, {"XZIP", 3}, {"_LZH", 2},
        {".ZI", 0},  {".zip", 0}, {"", 0},     {".AB1", 0}, {".A0", 0},  {"ZOO", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtKind(c.text), c.kind) << c.text;
    }
}

TEST(KindName, NamesEveryCode) {
    const char* names[] = {"      ", "PKArc/PKPak", "LHA/LZH", "PKZip", "ARJ",
                           "ZOO",    "PAK",         "SQUEZZE", "      "};
    // Index and kind code must agree. Codes without a kind, here 0, 8 and 255, give six spaces.
    for (int k = 0; k <= 8; ++k) {
        EXPECT_EQ(KindName(static_cast<ArcKind>(k)), names[k]);
    }
    EXPECT_EQ(KindName(255), "      ");
}
#endif

// A program image carrying the markers of one row (and nothing else at the other rows'
// offsets), padded beyond its start.
std::vector<std::uint8_t> StubFor(const SfxSignature& row) {
    Image img;
    // The 64 extra bytes make the archive start lie inside the file: row 1 starts at 1263, so its
    // image has at least 1327 bytes.
    img.Text("MZ").PadTo(static_cast<std::size_t>(row.Start) + 64);
    img.Put(static_cast<std::size_t>(row.Mark1Pos), row.Mark1);
    img.Put(static_cast<std::size_t>(row.Mark2Pos), row.Mark2);
    return img.bytes();
}

TEST(DetectKind, FindsEachSelfExtractorRowAndItsStart) {
    const ArchiveReader reader(kEveryKind);
    for (std::size_t i = 0; i < SfxTable.size(); ++i) {
        const auto& row = SfxTable[i];
        ArchiveFile f = ArchiveFile::FromBytes(StubFor(row));
        // The extension has to suit the row as well as the markers, so the path follows the row's
        // Ext.
        const char* path = row.Ext == ".COM" ? "SETUP.COM" : "setup.exe";
        EXPECT_EQ(reader.DetectKind(f, path), row.Kind) << "row " << i + 1;
        // Row 4 has the markers of row 1, which comes first.
        EXPECT_EQ(f.Position(), i == 3 ? SfxTable[0].Start : row.Start) << "row " << i + 1;
    }
}

TEST(DetectKind, TakesTheFirstMatchingRow) {
    // Rows 1 and 4 carry the same markers; row 1 wins.
    Image img;
    img.Text("MZ").Put(6, "LHarc");
    img.Put(18, "1.13S");
    // Long enough to contain 1263, the start that row 1 gives.
    img.PadTo(2000);
    ArchiveFile f = ArchiveFile::FromBytes(img.bytes());
    EXPECT_EQ(ArchiveReader(kEveryKind).DetectKind(f, "X.COM"), kKindLzh);
    EXPECT_EQ(f.Position(), 1263);
}

TEST(DetectKind, ProgramsNeedSfxKindsAndBothMarkers) {
    const auto& row5 = SfxTable[4];  // PKZIP-SFX 1.02
    ArchiveFile f = ArchiveFile::FromBytes(StubFor(row5));
    // KindSettings takes the allowed kinds first and the self-extractor kinds second. With none of
    // the latter, a program with both markers in place is still not recognised.
    EXPECT_EQ(ArchiveReader(KindSettings{kAllKinds, kNoKinds}).DetectKind(f, "A.EXE"), kKindNone);
    // Only the ARJ rows are tried.
    const ArchiveReader arjRows(KindSettings{kAllKinds, KindBit(kKindArj)});
    EXPECT_EQ(arjRows.DetectKind(f, "A.EXE"), kKindNone);

    const ArchiveReader reader(kEveryKind);
    EXPECT_EQ(reader.DetectKind(f, "A.TXT"), kKindNone);     // no .EXE/.COM in the path
    EXPECT_EQ(reader.DetectKind(f, "A.EXE.BAK"), kKindZip);  // ".EXE" anywhere in the path

    Image onlyFirst;
    // With the second marker missing the row must not match, and the file has to be back at 0.
    onlyFirst.Text("MZ").Put(static_cast<std::size_t>(row5.Mark1Pos), row5.Mark1);
    onlyFirst.PadTo(20000);
    ArchiveFile g = ArchiveFile::FromBytes(onlyFirst.bytes());
    EXPECT_EQ(reader.DetectKind(g, "A.EXE"), kKindNone);
    EXPECT_EQ(g.Position(), 0);
}

TEST(MayBeArchive, OnlyWhereTheExtensionOrAnAllowedSelfExtractorRowCanRecognise) {
    constexpr KindSet kSfxRowKinds =
        KindBit(kKindArc) | KindBit(kKindLzh) | KindBit(kKindZip) | KindBit(kKindArj);
    struct Case {
        const char* path;
        KindSet allowed;
        KindSet sfx;
        bool lister;
        bool finder;
    };
    // A self-extractor needs a kind that is in both sets and has a row: allowing only ARJ while
    // trying only ZIP rows leaves nothing, so the answer is no. For a plain archive extension the
    // second set does not matter.
    const Case cases[] = {
        {"dir/x.zip", kAllKinds, kNoKinds, true, true},
        {"X.ZIP", kAllKinds & ~KindBit(kKindZip), kAllKinds, false, false},
        {"X.ZIP", kNoKinds, kAllKinds, false, false},
        {"notes.txt", kAllKinds, kAllKinds, false, false},
        {"README", kAllKinds, kAllKinds, false, false},
        {"setup.exe", kAllKinds, kNoKinds, false, false},
        {"setup.exe", kAllKinds, KindBit(kKindZip), true, true},
        {"SETUP.COM", kAllKinds & ~kSfxRowKinds, kAllKinds, false, false},
        {"SETUP.COM", KindBit(kKindArj), KindBit(kKindZip), false, false},
        {"tools.com/readme.txt", kAllKinds, kAllKinds, true, true},  // .COM anywhere
        {"X.A07", kAllKinds, kNoKinds, true, false},
        {"BACKXZIP", kAllKinds, kNoKinds, true, false},
        {"OLD.ZIP/NEW.ZIP", kAllKinds, kNoKinds, true, false},
    };
    // What the files hold does not matter where the answer is no: a self-extractor that is a
    // ZIP by its bytes stands for anything that could be recognised.
    const std::vector<std::uint8_t> program = StubFor(SfxTable[18]);
    for (const auto& c : cases) {
        ArchiveReader reader(KindSettings{c.allowed, c.sfx});
        const bool want = ARC_LISTER ? c.lister : c.finder;
        EXPECT_EQ(reader.MayBeArchive(c.path), want) << c.path;
        // A no from MayBeArchive must agree with opening: even with the bytes of a ZIP
        // self-extractor, the reader has to refuse on the path and settings alone.
        if (!want) {
            ArcEntry e;
            EXPECT_EQ(reader.OpenArchiveFile(ArchiveFile::FromBytes(program), c.path, e),
                      kArcNotAllowed)
                << c.path;
            reader.CloseArchive();
        }
    }
}

// Three bytes are too few for the markers of any row. The failed attempts must not leave the file
// in a state where a Seek and a read no longer work.
TEST(SfxMatch, ShortFileIsNoMatchAndLeavesTheFileUsable) {
    ArchiveFile f = ArchiveFile::FromBytes({'M', 'Z', 'x'});
    for (const auto& row : SfxTable) {
        EXPECT_FALSE(SfxMatch(row, 1, f));
        EXPECT_FALSE(SfxMatch(row, 2, f));
    }
    f.Seek(0);
    EXPECT_EQ(f.ReadByte(), 'M');
}

TEST(ListSfxTable, WritesHeadingAndTwoRowsPerLine) {
    std::vector<std::string> lines;
    ListSfxTable([&](std::string_view line) { lines.emplace_back(line); });
    // One heading and ten lines of two rows, the last only half filled, which makes 19 rows.
    // Adding a row to the table changes the last line, or the count.
    ASSERT_EQ(lines.size(), 11u);
    // The literal is split after \x9A because a hex escape takes as many hex digits as follow, and
    // the "b" of "berhang" would become part of it. In code page 437 that byte is "Ü".
    const std::string half =
        "               Methode  Erweit.\x9A"
        "berhang";
    EXPECT_EQ(lines[0], half + half);
    EXPECT_EQ(lines[1],
              "       LHArc-SFX 1.13S   .COM      1263       LHArc-SFX 1.13S   .EXE      1295");
    EXPECT_EQ(lines[10], "        PKZip 2.04 SFX   .EXE     15563");
}

}  // namespace
}  // namespace arc
