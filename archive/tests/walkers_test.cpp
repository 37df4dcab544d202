#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "arc/archive.h"
#include "arc/text_forms.h"
#include "test_support.h"

namespace arc {
namespace {

using test::Image;
using test::kEveryKind;
using test::Member;
using test::Stamp;

struct Listing {
    std::vector<ArcEntry> Entries;
    std::uint8_t Status = 0;  // ArcError after the last step
};

// Opens, walks while the status is 0, closes: the calling order of both tools.
template <typename OpenFn>
Listing ListWith(const KindSettings& kinds, OpenFn open) {
    ArchiveReader reader(kinds);
    Listing out;
    ArcEntry e;
    open(reader, e);
    int guard = 0;
    while (reader.ArcError() == kArcOk && guard++ < 100000) {
        out.Entries.push_back(e);
        reader.NextEntry(e);
    }
    out.Status = reader.ArcError();
    reader.CloseArchive();
    return out;
}

Listing ListFile(const std::string& path) {
    return ListWith({}, [&](ArchiveReader& r, ArcEntry& e) { r.OpenArchive(path, e); });
}

Listing ListBytes(const std::vector<std::uint8_t>& bytes, const std::string& path,
                  const KindSettings& kinds = {}) {
    return ListWith(kinds, [&](ArchiveReader& r, ArcEntry& e) {
        r.OpenArchiveFile(ArchiveFile::FromBytes(bytes), path, e);
    });
}

std::vector<std::uint8_t> ReadFixture(const char* name) {
    std::ifstream in(test::Fixture(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Expected {
    const char* Name;
    std::int64_t Orig;
    std::int64_t Packed;
    std::uint32_t Crc;
    std::uint32_t Stamp;
};

void ExpectEntries(const Listing& got, const std::vector<Expected>& want, std::uint8_t status,
                   const char* what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(got.Entries.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const ArcEntry& e = got.Entries[i];
        EXPECT_EQ(e.Name, want[i].Name) << "entry " << i;
        EXPECT_EQ(e.OrigSize, want[i].Orig) << e.Name;
        EXPECT_EQ(e.PackedSize, want[i].Packed) << e.Name;
        EXPECT_EQ(e.Crc, want[i].Crc) << e.Name;
        EXPECT_EQ(e.Stamp, want[i].Stamp) << e.Name;
    }
    EXPECT_EQ(got.Status, status);
}

// The members of the fixtures (see fixtures/README.md).
const std::uint32_t kReadmeStamp = Stamp(1995, 3, 5, 8, 9, 10);
const std::uint32_t kNotesStamp = Stamp(1999, 12, 31, 23, 59, 58);
const std::uint32_t kEmptyStamp = Stamp(1993, 3, 5, 12, 0, 0);
const std::uint32_t kHelloStamp = Stamp(2021, 6, 15, 10, 20, 30);

TEST(RealArchives, ZipListsEveryMemberWithExtraFields) {
    test::TimeZone utc("UTC");
    ExpectEntries(ListFile(test::Fixture("plain.zip")),
                  {{"readme.txt", 1440, 143, 0x25DD6A47, kReadmeStamp},
                   {"", 0, 0, 0, Stamp(1996, 7, 8, 9, 10, 0)},
                   {"notes.txt", 24, 24, 0x7F538F39, kNotesStamp},
                   {"empty.dat", 0, 0, 0, kEmptyStamp},
                   {"hello.txt", 6, 6, 0x363A3020, kHelloStamp}},
                  kArcEnd, "plain.zip");
}

TEST(RealArchives, ZipWithDataDescriptorHasItsRealSizes) {
    ExpectEntries(ListFile(test::Fixture("stream.zip")),
                  {{"readme.txt", 1440, 143, 0x25DD6A47, kReadmeStamp}}, kArcEnd, "stream.zip");
}

TEST(RealArchives, ArjFromUnixShowsLocalTimes) {
    {
        test::TimeZone utc("UTC");
        ExpectEntries(ListFile(test::Fixture("plain.arj")),
                      {{"readme.txt", 1440, 133, 0x25DD6A47, kReadmeStamp},
                       {"notes.txt", 24, 24, 0x7F538F39, kNotesStamp},
                       {"empty.dat", 0, 0, 0, kEmptyStamp},
                       {"hello.txt", 6, 6, 0x363A3020, kHelloStamp}},
                      kArcEnd, "plain.arj in UTC");
    }
    // The same moments in Central European time; notes.txt then falls into 2000.
    test::TimeZone cet(test::kCentralEurope);
    ExpectEntries(ListFile(test::Fixture("plain.arj")),
                  {{"readme.txt", 1440, 133, 0x25DD6A47, Stamp(1995, 3, 5, 9, 9, 10)},
                   {"notes.txt", 24, 24, 0x7F538F39, Stamp(2000, 1, 1, 0, 59, 58)},
                   {"empty.dat", 0, 0, 0, Stamp(1993, 3, 5, 13, 0, 0)},
                   {"hello.txt", 6, 6, 0x363A3020, Stamp(2021, 6, 15, 12, 20, 30)}},
                  kArcEnd, "plain.arj in CET");
}

TEST(RealArchives, ArcListsInArchiveOrder) {
    ExpectEntries(ListFile(test::Fixture("plain.arc")),
                  {{"empty.dat", 0, 0, 0, kEmptyStamp},
                   {"hello.txt", 6, 6, 0x5A34, kHelloStamp},
                   {"readme.txt", 1440, 403, 0x3827, kReadmeStamp}},
                  kArcEnd, "plain.arc");
}

TEST(RealArchives, LzhLevelsZeroToTwo) {
    test::TimeZone utc("UTC");
    for (const char* name : {"level0.lzh", "level1.lzh", "level2.lzh"}) {
        // The directory stays in the name with the separator as stored (level 0 holds a
        // backslash), cut to 12 characters.
        const char* notes = name[5] == '0' ? "docs\\notes.t" : "docs/notes.t";
        const std::vector<Expected> members = {
            {"readme.txt", 1440, 133, 0x3827, kReadmeStamp},
            {notes, 24, 24, 0x892C, kNotesStamp},
            {"empty.dat", 0, 0, 0, kEmptyStamp},
            {"hello.txt", 6, 6, 0x5A34, kHelloStamp},
        };
        ExpectEntries(ListFile(test::Fixture(name)), members, kArcEnd, name);
    }
    // Level 2 holds Unix times: local time decides.
    test::TimeZone cet(test::kCentralEurope);
    Listing l2 = ListFile(test::Fixture("level2.lzh"));
    ASSERT_FALSE(l2.Entries.empty());
    EXPECT_EQ(l2.Entries[0].Stamp, Stamp(1995, 3, 5, 9, 9, 10));
    Listing l0 = ListFile(test::Fixture("level0.lzh"));
    ASSERT_FALSE(l0.Entries.empty());
    EXPECT_EQ(l0.Entries[0].Stamp, kReadmeStamp);  // a DOS stamp stays as stored
}

// Info-ZIP on Linux stores UTF-8 names as they are, marked only by the "made by" host (Unix).
// unzip -l and bsdtar -tvf show grüße.txt, Ärger/Überlänge.txt and m\374ll.txt.
TEST(RealArchives, ZipFromUnixWithUtf8Names) {
    const std::uint32_t stamp = Stamp(2023, 4, 5, 6, 7, 8);
    const Listing l = ListFile(test::Fixture("unix-utf8.zip"));
    ExpectEntries(l,
                  {{"gr\xC3\xBC\xC3\x9F"
                    "e.txt",
                    18, 18, 0x6B53E1DA, stamp},
                   {"\xC3\x9C"
                    "berl\xC3\xA4nge.tx",
                    5, 5, 0x915A0F63, stamp},
                   {"m\xFCll.txt", 2, 2, 0x715FEE0B, stamp}},
                  kArcEnd, "unix-utf8.zip");
    ASSERT_EQ(l.Entries.size(), 3u);
    EXPECT_TRUE(l.Entries[0].NameIsUtf8);
    EXPECT_TRUE(l.Entries[1].NameIsUtf8);
    EXPECT_FALSE(l.Entries[2].NameIsUtf8);  // no UTF-8: code page 437
}

// A directory member (method -lhd-) has an empty name, as the directory members of ZIP and ARJ
// have once their directory is stripped: both programs skip it.
TEST(RealArchives, LzhDirectoryMembersHaveNoName) {
    test::TimeZone utc("UTC");
    for (const char* name : {"dirs0.lzh", "dirs2.lzh"}) {
        const char* notes = name[4] == '0' ? "docs\\notes.t" : "docs/notes.t";
        ExpectEntries(ListFile(test::Fixture(name)),
                      {{"", 0, 0, 0, Stamp(1996, 7, 8, 9, 10, 0)},
                       {notes, 24, 24, 0x892C, kNotesStamp},
                       {"hello.txt", 6, 6, 0x5A34, kHelloStamp}},
                      kArcEnd, name);
    }
}

// Names as today's archivers store them (fixtures/README.md): whole names longer than the 12
// characters shown, directories nested in directories (ARJ file type 3, LZH -lhd-, ZIP "/"),
// UTF-8 names from a Unix host (ARJ host 2), and Info-ZIP's Unicode path field for DEL, whose
// overlong form C1 BF is no UTF-8: the stored name stands.
TEST(RealArchives, NamesOfTodaysArchivers) {
    test::TimeZone utc("UTC");
    const std::uint32_t stamp = Stamp(2001, 2, 3, 4, 5, 6);
    struct Name {
        const char* Shown;
        const char* Full;
        bool Utf8;
        std::int64_t Size;
        std::uint32_t Crc;
    };
    const Name readme = {"readme-first", "readme-first.txt", false, 7, 0x16E490B3};
    const Name dir = {"", "", false, 0, 0};
    struct Case {
        const char* fixture;
        std::vector<Name> names;
    };
    const Case cases[] = {
        {"names.arj",
         {{"a.txt", "a.txt", false, 3, 0xED6F7A7A},
          {"b.txt", "b.txt", false, 2, 0x46EA081F},
          dir,
          dir,
          dir,
          {"gr\xC3\xBC\xC3\x9F"
           "e.txt",
           "gr\xC3\xBC\xC3\x9F"
           "e.txt",
           true, 8, 0x152E9449},
          readme,
          {"\xF0\x9F\x98\x80smile.txt", "\xF0\x9F\x98\x80smile.txt", true, 6, 0xA26A9101},
          dir}},
        {"names.lzh",
         {{readme.Shown, readme.Full, false, 7, 0x80C3},
          dir,
          dir,
          dir,
          {"d/sub/b.txt", "d/sub/b.txt", false, 2, 0x07A2},
          dir,
          {"d/sub/deep/a", "d/sub/deep/a.txt", false, 3, 0x8B2F}}},
        {"names.zip",
         {readme,
          {"del\x7F.txt", "del\x7F.txt", false, 4, 0xF2817B36},
          dir,
          dir,
          {"b.txt", "b.txt", false, 2, 0x46EA081F}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const Listing l = ListFile(test::Fixture(c.fixture));
        ASSERT_EQ(l.Entries.size(), c.names.size());
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            const ArcEntry& e = l.Entries[i];
            EXPECT_EQ(e.Name, c.names[i].Shown) << "entry " << i;
            EXPECT_EQ(WholeName(e), c.names[i].Full) << "entry " << i;
            EXPECT_EQ(e.NameIsUtf8, c.names[i].Utf8) << "entry " << i;
            EXPECT_EQ(e.OrigSize, c.names[i].Size) << "entry " << i;
            EXPECT_EQ(e.Crc, c.names[i].Crc) << "entry " << i;
            EXPECT_EQ(e.Stamp, stamp) << "entry " << i;
        }
        EXPECT_EQ(l.Status, kArcEnd);
    }
}

TEST(RealArchives, BytesBeforeAndAfterTheArchive) {
    test::TimeZone utc("UTC");
    std::vector<std::uint8_t> padding(1000, 0x55);
    padding[10] = 0x1A;  // a stray ARC marker, a stray "-" for LZH, a stray ARJ header id
    padding[12] = '-';
    padding[20] = 0x60;
    padding[21] = 0xEA;
    const std::string trailer = "\r\nThis archive was made for testing.\r\n\x1A";
    for (const char* name : {"plain.zip", "stream.zip", "plain.arj", "plain.arc", "level0.lzh",
                             "level1.lzh", "level2.lzh"}) {
        std::vector<std::uint8_t> plain = ReadFixture(name);
        ASSERT_FALSE(plain.empty()) << name;
        std::string path = std::string("x") + std::string(name).substr(std::string(name).find('.'));
        Listing expected = ListBytes(plain, path);

        Image shifted;
        shifted.Append(padding).Append(plain).Text(trailer);
        Listing got = ListBytes(shifted.bytes(), path);
        SCOPED_TRACE(name);
        ASSERT_EQ(got.Entries.size(), expected.Entries.size());
        for (std::size_t i = 0; i < got.Entries.size(); ++i) {
            EXPECT_EQ(got.Entries[i].Name, expected.Entries[i].Name);
            EXPECT_EQ(got.Entries[i].PackedSize, expected.Entries[i].PackedSize);
            EXPECT_EQ(got.Entries[i].Crc, expected.Entries[i].Crc);
        }
        EXPECT_EQ(got.Status, expected.Status);
    }
}

// Header checks tell where an archive ends and find its first header after leading bytes; a
// header that stands where the walk expects one is read whatever its checksum says.
TEST(RealArchives, BadHeaderChecksumsHideNoMember) {
    test::TimeZone utc("UTC");
    struct Case {
        const char* fixture;
        std::size_t header;  // 0 the first header (ARJ: the main header), 1 the next one
        std::size_t members;
    };
    const Case cases[] = {
        {"level0.lzh", 0, 4}, {"level0.lzh", 1, 4}, {"level0.lzh", 3, 4}, {"level1.lzh", 0, 4},
        {"level1.lzh", 1, 4}, {"plain.arj", 0, 4},  {"plain.arj", 1, 4},  {"plain.arj", 2, 4},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes = ReadFixture(c.fixture);
        ASSERT_FALSE(bytes.empty()) << c.fixture;
        const Listing intact = ListBytes(bytes, c.fixture);
        ASSERT_EQ(intact.Entries.size(), c.members) << c.fixture;
        const bool arj = c.fixture[6] == 'a';
        // Where the header stands: LZH levels 0/1 step by header size + 2 + packed size, ARJ by
        // 4 + basic header size + CRC + extension size (0) + packed size.
        const auto u16 = [&bytes](std::size_t i) -> std::size_t {
            return bytes[i] | (bytes[i + 1] << 8);
        };
        const auto u32 = [&u16](std::size_t i) { return u16(i) | (u16(i + 2) << 16); };
        std::size_t at = 0;
        for (std::size_t k = 0; k < c.header; ++k) {
            at += arj ? 4 + u16(at + 2) + 4 + 2 + (k == 0 ? 0 : u32(at + 16))
                      : bytes[at] + 2 + u32(at + 7);
        }
        // LZH: the checksum byte at offset 1. ARJ: the CRC-32 after the basic header.
        const std::size_t spoil = arj ? at + 4 + u16(at + 2) : at + 1;
        ASSERT_LT(spoil, bytes.size());
        bytes[spoil] ^= 0x5A;
        SCOPED_TRACE(std::string(c.fixture) + " header " + std::to_string(c.header));
        const Listing got = ListBytes(bytes, c.fixture);
        ASSERT_EQ(got.Entries.size(), c.members);
        for (std::size_t i = 0; i < c.members; ++i) {
            EXPECT_EQ(got.Entries[i].Name, intact.Entries[i].Name);
            EXPECT_EQ(got.Entries[i].Crc, intact.Entries[i].Crc);
        }
        EXPECT_EQ(got.Status, kArcEnd);
    }
}

// --- formats built from their published layouts ---------------------------------------

const std::uint32_t kS1 = Stamp(1992, 4, 1, 14, 30, 0);
const std::uint32_t kS2 = Stamp(1989, 11, 9, 23, 59, 58);

TEST(BuiltArchives, ZooFollowsTheEntryChain) {
    auto img = test::ZooArchive(
        {{"README.TXT", "abcdef", 10, kS1, 0xBEEF, 2}, {"LONGNAME.DOC", "xy", 2, kS2, 0x1234, 0}});
    Listing l = ListBytes(img, "a.zoo");
    ExpectEntries(l, {{"README.TXT", 10, 6, 0xBEEF, kS1}, {"LONGNAME.DOC", 2, 2, 0x1234, kS2}},
                  kArcEnd, "zoo");
    EXPECT_EQ(l.Entries[0].Method, 1);  // ZOO always reports method 1
    EXPECT_EQ(l.Entries[0].Kind, kKindZoo);
}

TEST(BuiltArchives, ZooEntryPointingBackEndsTheWalk) {
    auto img = test::ZooArchive({{"A.TXT", "aaaa", 4, kS1, 1, 0}, {"B.TXT", "bb", 2, kS1, 2, 0}});
    // The second entry's next position (offset 6 of the entry) points at the first entry.
    const std::size_t second = 34 + 51 + 4;
    Image patched;
    patched.Append(img);
    patched.Put32(second + 6, 34);
    ExpectEntries(ListBytes(patched.bytes(), "a.zoo"),
                  {{"A.TXT", 4, 4, 1, kS1}, {"B.TXT", 2, 2, 2, kS1}}, kArcEnd, "zoo loop");
    // Pointing at itself is no step forward either.
    patched.Put32(second + 6, static_cast<std::uint32_t>(second));
    EXPECT_EQ(ListBytes(patched.bytes(), "a.zoo").Entries.size(), 2u);
    // A bad archive tag: status 1 at once.
    patched.Put32(20, 0);
    EXPECT_EQ(ListBytes(patched.bytes(), "a.zoo").Status, kArcEnd);
}

TEST(BuiltArchives, SqzSkipsBlocksAndStripsDirectories) {
    const std::vector<Member> members = {{"DOCS/READ.ME", "12345", 9, kS1, 0xCAFEBABE, 2},
                                         {"X.BIN", "", 0, kS2, 0, 0}};
    for (bool blocks : {false, true}) {
        Listing l = ListBytes(test::SqzArchive(members, blocks), "A.SQZ");
        ExpectEntries(l, {{"READ.ME", 9, 5, 0xCAFEBABE, kS1}, {"X.BIN", 0, 0, 0, kS2}}, kArcEnd,
                      blocks ? "sqz with blocks" : "sqz");
        EXPECT_EQ(l.Entries[0].Method, 2);
    }
}

TEST(BuiltArchives, SqzAfterLeadingBytes) {
    Image img;
    img.Zeros(100).Text("HLSQ").Zeros(50);  // a partial signature does not count
    img.Append(test::SqzArchive({{"A.TXT", "abc", 3, kS1, 9, 1}}, false));
    ExpectEntries(ListBytes(img.bytes(), "A.SQZ"), {{"A.TXT", 3, 3, 9, kS1}}, kArcEnd,
                  "sqz after padding");
}

TEST(BuiltArchives, SqzSizedBlockBelowTwoEndsTheWalk) {
    Image img;
    img.Text("HLSQZ1").U8(0).U8(0).U8(3).U16(1).U8(20).Zeros(40);
    EXPECT_EQ(ListBytes(img.bytes(), "A.SQZ").Status, kArcEnd);
    EXPECT_TRUE(ListBytes(img.bytes(), "A.SQZ").Entries.empty());
    Image noSignature;
    noSignature.Text("NOTSQZ").U8(0).U8(0).U8(20).Zeros(40);
    EXPECT_EQ(ListBytes(noSignature.bytes(), "A.SQZ").Status, kArcEnd);
    EXPECT_TRUE(ListBytes(noSignature.bytes(), "A.SQZ").Entries.empty());
}

TEST(BuiltArchives, PakAndArcMethodOne) {
    auto img = test::ArcArchive(
        {{"OLD.TXT", "abc", 999, kS1, 0x1111, 1}, {"NEW.TXT", "defg", 40, kS2, 0x2222, 11}});
    for (const char* path : {"A.PAK", "A.ARC"}) {
        Listing l = ListBytes(img, path);
        // Method 1 has no original size: it equals the packed size.
        ExpectEntries(l, {{"OLD.TXT", 3, 3, 0x1111, kS1}, {"NEW.TXT", 40, 4, 0x2222, kS2}}, kArcEnd,
                      path);
        EXPECT_EQ(l.Entries[1].Kind, path[2] == 'P' ? kKindPak : kKindArc);
        EXPECT_EQ(l.Entries[1].Method, 11);
    }
}

TEST(BuiltArchives, ArcTrailerAfterAMissingEndMarkerIsNoMember) {
    auto img = test::ArcArchive({{"A.TXT", "abc", 3, kS1, 1, 2}});
    img.resize(img.size() - 2);  // no end marker
    const std::string text = "Dies ist kein Archivkopf, nur ein Text am Ende der Datei.";
    img.insert(img.end(), text.begin(), text.end());
    ExpectEntries(ListBytes(img, "A.ARC"), {{"A.TXT", 3, 3, 1, kS1}}, kArcEnd, "arc trailer");
}

TEST(BuiltArchives, LzhLevelThree) {
    test::TimeZone cet(test::kCentralEurope);
    auto img =
        test::LzhLevel3Archive({{"file.txt", "hello", 5, 0, 0x4242, 0}}, 0x60C87EEE, "sub\xFF");
    ExpectEntries(ListBytes(img, "a.lzh"),
                  {{"sub/file.txt", 5, 5, 0x4242, Stamp(2021, 6, 15, 12, 20, 30)}}, kArcEnd,
                  "level 3");
}

// Method from the letter of the method id: 0 to 5 give 1 to 6, s and S 7; any other letter
// leaves Method as it was (the entry the caller passes on).
TEST(BuiltArchives, LzhMethodLetters) {
    const std::string letters = "50x1sS47dz3";
    const std::uint8_t expected[] = {6, 1, 1, 2, 7, 7, 5, 5, 5, 5, 4};
    std::vector<Member> members;
    for (char letter : letters) {
        members.push_back(
            {std::string("m") + letter + ".txt", "", 0, 0, 0, static_cast<std::uint8_t>(letter)});
    }
    const Listing l = ListBytes(test::LzhLevel3Archive(members, 760000000, ""), "m.lzh");
    ASSERT_EQ(l.Entries.size(), letters.size());
    for (std::size_t i = 0; i < letters.size(); ++i) {
        EXPECT_EQ(l.Entries[i].Method, expected[i]) << "-lh" << letters[i] << "-";
    }
}

// LHa for UNIX stores a symbolic link as -lhd- with "name|target" (the directory header may
// hold part of it): a member under its own name, with no data. Names of a Unix host (OS id
// 'U') are the file system's, UTF-8 when they are well-formed; other hosts' are code page 437.
TEST(BuiltArchives, LzhLinksAndNamesOfUnixHosts) {
    test::TimeZone utc("UTC");
    const std::uint32_t time = 981173106;  // 2001-02-03 04:05:06 UTC
    const std::uint32_t stamp = Stamp(2001, 2, 3, 4, 5, 6);
    const std::string smile = "\xF0\x9F\x98\x80smile.txt";
    struct Case {
        const char* what;
        std::vector<std::uint8_t> archive;
        const char* name;
        const char* full;
        bool utf8;
    };
    const auto level2 = [&](std::string name, std::uint8_t method, std::string_view dir,
                            std::uint8_t os) {
        return test::LzhLevel2Archive({{std::move(name), "", 0, 0, 0, method}}, time, dir, os);
    };
    const Case cases[] = {
        {"a link", level2("link.txt|readme-first.txt", 'd', "", 'U'), "link.txt", "link.txt",
         false},
        {"a link in a directory", level2("link-to-readme.txt|../readme.txt", 'd', "d\xFF", 'U'),
         "d/link-to-re", "d/link-to-readme.txt", false},
        {"a link whose target the directory header holds part of",
         level2("y", 'd', "d\xFFlink.txt|..\xFFx\xFF", 'U'), "d/link.txt", "d/link.txt", false},
        {"a directory", level2("", 'd', "d\xFF", 'U'), "", "", false},
        {"Unix, UTF-8", level2(smile, '0', "", 'U'), "\xF0\x9F\x98\x80smile.txt", smile.c_str(),
         true},
        {"Unix, UTF-8 in a directory",
         level2(smile, '0',
                "gr\xC3\xBC\xC3\x9F"
                "e\xFF",
                'U'),
         "gr\xC3\xBC\xC3\x9F"
         "e/\xF0\x9F\x98\x80smile",
         "gr\xC3\xBC\xC3\x9F"
         "e/\xF0\x9F\x98\x80smile.txt",
         true},
        {"Unix, no UTF-8", level2("m\xFCll.txt", '0', "", 'U'), "m\xFCll.txt", "m\xFCll.txt",
         false},
        {"Unix, a surrogate", level2("\xED\xA0\x80.txt", '0', "", 'U'), "\xED\xA0\x80.txt",
         "\xED\xA0\x80.txt", false},
        {"MS-DOS, bytes that would be UTF-8", level2(smile, '0', "", 'M'),
         "\xF0\x9F\x98\x80smile.tx", smile.c_str(), false},
        {"generic, bytes that would be UTF-8", level2(smile, '0', "", 0),
         "\xF0\x9F\x98\x80smile.tx", smile.c_str(), false},
        {"Unix, level 3", test::LzhLevel3Archive({{smile, "", 0, 0, 0, '0'}}, time, ""),
         "\xF0\x9F\x98\x80smile.txt", smile.c_str(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Listing l = ListBytes(c.archive, "x.lzh");
        ASSERT_EQ(l.Entries.size(), 1u);
        EXPECT_EQ(l.Entries[0].Name, c.name);
        EXPECT_EQ(WholeName(l.Entries[0]), c.full);
        EXPECT_EQ(l.Entries[0].NameIsUtf8, c.utf8);
        EXPECT_EQ(l.Entries[0].OrigSize, 0);
        EXPECT_EQ(l.Entries[0].Stamp, stamp);
        EXPECT_EQ(l.Status, kArcEnd);
    }
}

// An LZH-like header whose checksum is wrong, in the bytes before an archive (a stub), is no
// member: the search for the first header passes it.
TEST(BuiltArchives, LzhSearchPassesAHeaderWithAWrongChecksum) {
    test::TimeZone utc("UTC");
    const std::vector<std::uint8_t> real = ReadFixture("level0.lzh");
    ASSERT_FALSE(real.empty());
    Image img;
    img.Text("MZ stub ");
    std::vector<std::uint8_t> fake(real.begin(), real.begin() + real[0] + 2);
    fake[1] ^= 0x5A;
    img.Append(fake).Text("no data of any member here");
    img.Append(real);
    const Listing l = ListBytes(img.bytes(), "x.lzh");
    ASSERT_EQ(l.Entries.size(), 4u);
    EXPECT_EQ(l.Entries[0].Name, "readme.txt");
    EXPECT_EQ(l.Entries[0].Crc, 0x3827u);
    EXPECT_EQ(l.Entries[3].Name, "hello.txt");
    EXPECT_EQ(l.Status, kArcEnd);
}

// ARJ names of a Unix host (2) are UTF-8 when they are well-formed; an MS-DOS host's are code
// page 437 whatever their bytes.
TEST(BuiltArchives, ArjNamesOfUnixHosts) {
    const std::string smile = "d/\xF0\x9F\x98\x80smile.txt";
    struct Case {
        std::uint8_t host;
        std::string stored;
        const char* name;
        bool utf8;
    };
    const Case cases[] = {
        {2, smile, "\xF0\x9F\x98\x80smile.txt", true},
        {2, "m\xFCll.txt", "m\xFCll.txt", false},
        {2, "\xF4\x90\x80\x80.txt", "\xF4\x90\x80\x80.txt", false},
        {0, smile, "\xF0\x9F\x98\x80smile.tx", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored + " of host " + std::to_string(c.host));
        const Listing l =
            ListBytes(test::ArjArchive({{c.stored, "abc", 3, kS1, 5, 0}}, false, c.host), "a.arj");
        ASSERT_EQ(l.Entries.size(), 1u);
        EXPECT_EQ(l.Entries[0].Name, c.name);
        EXPECT_EQ(l.Entries[0].NameIsUtf8, c.utf8);
        EXPECT_EQ(WholeName(l.Entries[0]), c.stored.substr(c.stored.find('/') + 1));
    }
}

TEST(BuiltArchives, ArjWithExtendedHeaders) {
    const std::vector<Member> members = {{"dir/one.txt", "111", 3, kS1, 0xAAAA5555, 0},
                                         {"two.txt", "2222", 9, kS2, 0x12345678, 1}};
    for (bool ext : {false, true}) {
        Listing l = ListBytes(test::ArjArchive(members, ext), "A.ARJ");
        ExpectEntries(l, {{"one.txt", 3, 3, 0xAAAA5555, kS1}, {"two.txt", 9, 4, 0x12345678, kS2}},
                      kArcEnd, ext ? "arj with extended headers" : "arj");
        EXPECT_EQ(l.Entries[1].Method, 1);
    }
}

TEST(BuiltArchives, ZipDescriptorsWithAndWithoutSignature) {
    const std::vector<Member> members = {{"a.txt", "AAAA", 10, kS1, 0x11111111, 8},
                                         {"b.txt", "BB", 2, kS2, 0x22222222, 0}};
    for (int descriptor : {0, 1, 2}) {
        ExpectEntries(ListBytes(test::ZipArchive(members, descriptor), "x.zip"),
                      {{"a.txt", 10, 4, 0x11111111, kS1}, {"b.txt", 2, 2, 0x22222222, kS2}},
                      kArcEnd, descriptor == 2 ? "without signature" : "with signature");
    }
    // Without its central directory a signed descriptor is still found.
    auto img = test::ZipArchive(members, 1);
    const std::size_t cut = 2 * 30 + 10 + 6 + 2 * 16;  // both local headers, data, descriptors
    img.resize(cut);
    ExpectEntries(ListBytes(img, "x.zip"),
                  {{"a.txt", 10, 4, 0x11111111, kS1}, {"b.txt", 2, 2, 0x22222222, kS2}}, kArcEnd,
                  "no central directory");
}

// Three ZIP members, the second in a directory, and the entries they give.
const std::vector<Member> kThreeZipMembers = {{"a.txt", "AAAA", 10, kS1, 0x11111111, 8},
                                              {"dir/b.txt", "BB", 2, kS2, 0x22222222, 0},
                                              {"c.txt", "CCC", 3, kS1, 0x33333333, 0}};
const std::vector<Expected> kThreeZipEntries = {{"a.txt", 10, 4, 0x11111111, kS1},
                                                {"b.txt", 2, 2, 0x22222222, kS2},
                                                {"c.txt", 3, 3, 0x33333333, kS1}};

// The local-header walk goes on with the central directory where it meets bytes that are no
// local header before the directory, or cannot tell where a member's data ends: junk between
// members, offsets that leave out bytes put in front, data descriptors without signature. It
// goes on with the members after the last one by offset, in whatever order the directory
// lists them.
TEST(BuiltArchives, ZipMembersAfterJunkOrWithShiftedOffsets) {
    using PrefixIn = test::ZipLayout::PrefixIn;
    const std::vector<Member>& members = kThreeZipMembers;
    const std::vector<Expected>& all = kThreeZipEntries;
    struct Case {
        const char* what;
        std::string prefix;
        PrefixIn offsets;
        std::vector<std::string> junk;
        std::int64_t shift = 0;
        // No local header stands where the offsets point from the start: the directory names
        // the members, in its own order.
        bool inDirectoryOrder = false;
    };
    const Case cases[] = {
        {"as written", "", PrefixIn::AllOffsets, {}},
        {"junk after the first member", "", PrefixIn::AllOffsets, {"JUNK!"}},
        {"junk after the second member", "", PrefixIn::AllOffsets, {"", std::string(70, '\0')}},
        {"junk before the directory", "", PrefixIn::AllOffsets, {"", "", "PK\x05"}},
        {"a stub put in front", "MZ stub", PrefixIn::NoOffsets, {}},
        {"member offsets without the stub", "MZ stub", PrefixIn::EndRecordOnly, {}, 0, true},
        {"member offsets without the stub, junk",
         "MZ stub",
         PrefixIn::EndRecordOnly,
         {"", "JUNK"},
         0,
         true},
        {"member offsets of a stub taken away", "", PrefixIn::AllOffsets, {}, 9},
        {"member offsets of a stub taken away, junk", "", PrefixIn::AllOffsets, {"", "JUNK"}, 9},
        {"member offsets of a stub taken away, junk first", "", PrefixIn::AllOffsets, {"JUNK"}, 9},
    };
    const std::vector<std::vector<std::size_t>> orders = {{}, {2, 0, 1}, {1, 2, 0}, {2, 1, 0}};
    for (const auto& c : cases) {
        for (const auto& order : orders) {
            std::vector<Expected> expected = all;
            if (c.inDirectoryOrder && !order.empty()) {
                expected = {all[order[0]], all[order[1]], all[order[2]]};
            }
            for (int descriptor : {0, 1, 2}) {
                for (bool zip64 : {false, true}) {
                    test::ZipLayout layout;
                    layout.Descriptor = descriptor;
                    layout.Zip64 = zip64;
                    layout.Prefix = c.prefix;
                    layout.PrefixOffsets = c.offsets;
                    layout.JunkAfter = c.junk;
                    layout.MemberOffsetShift = c.shift;
                    layout.DirectoryOrder = order;
                    std::string what = std::string(c.what) + ", descriptor " +
                                       std::to_string(descriptor) + (zip64 ? ", Zip64" : "");
                    for (std::size_t i : order) {
                        what += " " + std::to_string(i);
                    }
                    ExpectEntries(ListBytes(test::ZipArchive(members, layout), "x.zip"), expected,
                                  kArcEnd, what.c_str());
                }
            }
        }
    }
    // Without a central directory the local-header walk is all there is: it ends at the junk.
    test::ZipLayout junk;
    junk.JunkAfter = {"JUNK!"};
    auto img = test::ZipArchive(members, junk);
    img.resize(3 * 30 + 5 + 9 + 5 + 9 + 5);  // the local headers, names, data and junk
    ExpectEntries(ListBytes(img, "x.zip"), {all[0]}, kArcEnd, "no central directory");
}

// The directory's entries need not stand in the order of the members: each local header still
// finds its own entry by offset (descriptor sizes come from there).
TEST(BuiltArchives, ZipDirectoryInAnotherOrderThanTheMembers) {
    for (int descriptor : {0, 1, 2}) {
        test::ZipLayout layout;
        layout.Descriptor = descriptor;
        layout.DirectoryOrder = {2, 0, 1};
        ExpectEntries(ListBytes(test::ZipArchive(kThreeZipMembers, layout), "x.zip"),
                      kThreeZipEntries, kArcEnd,
                      ("descriptor " + std::to_string(descriptor)).c_str());
    }
}

// A ZIP name is UTF-8 when flag bit 11 says so, when an Info-ZIP Unicode path field (0x7075)
// belongs to the stored name (its CRC-32 matches) and is well-formed UTF-8 (its name is then
// taken), or when the archive was made on Unix and the bytes are well-formed UTF-8. Otherwise
// it is code page 437. "\" separates directories in a Unicode path field and in the names of
// MS-DOS, NTFS and VFAT hosts; elsewhere it is a character of the name.
TEST(BuiltArchives, ZipNamesInUtf8AndTheirSeparators) {
    const std::string utf8 =
        "gr\xC3\xBC\xC3\x9F"
        "e.txt";  // grüße.txt
    const std::string cp437 =
        "gr\x81\xE1"
        "e.txt";
    const std::string longUtf8 =
        "\xC3\xA4\xC3\xB6\xC3\xBC-gr\xC3\xB6\xC3\x9F"
        "e.txt";
    struct Case {
        const char* what;
        std::string stored;
        std::uint8_t host;
        std::uint16_t flags;
        std::vector<std::uint8_t> extra;
        std::string name;
        bool isUtf8;
        std::string full = {};  // the whole name, where Name is cut
    };
    const Case cases[] = {
        {"Unix, valid UTF-8", utf8, 3, 0, {}, utf8, true},
        {"Unix, directory stripped", "docs/" + utf8, 3, 0, {}, utf8, true},
        {"Unix, not UTF-8", cp437, 3, 0, {}, cp437, false},
        {"Unix, a lone lead byte", "gr\xC3.txt", 3, 0, {}, "gr\xC3.txt", false},
        {"Unix, an overlong form", "gr\xC0\xAF.txt", 3, 0, {}, "gr\xC0\xAF.txt", false},
        {"Unix, a surrogate", "gr\xED\xA0\x80.txt", 3, 0, {}, "gr\xED\xA0\x80.txt", false},
        {"Unix, above U+10FFFF", "\xF4\x90\x80\x80.txt", 3, 0, {}, "\xF4\x90\x80\x80.txt", false},
        {"Unix, U+10FFFF", "\xF4\x8F\xBF\xBF.txt", 3, 0, {}, "\xF4\x8F\xBF\xBF.txt", true},
        {"MS-DOS, bytes that would be UTF-8", utf8, 0, 0, {}, utf8, false},
        {"NTFS, bytes that would be UTF-8", utf8, 11, 0, {}, utf8, false},
        {"VFAT, bytes that would be UTF-8", utf8, 14, 0, {}, utf8, false},
        {"OS X, bytes that would be UTF-8", utf8, 19, 0, {}, utf8, false},
        {"MS-DOS, flag bit 11", utf8, 0, 1u << 11, {}, utf8, true},
        {"Unicode path field", cp437, 0, 0, test::UnicodePathField(cp437, utf8), utf8, true},
        {"Unicode path field, a directory", "docs/" + cp437, 0, 0,
         test::UnicodePathField("docs/" + cp437, "docs/" + utf8), utf8, true},
        {"Unicode path field, cut to 12 characters", "x.txt", 0, 0,
         test::UnicodePathField("x.txt", longUtf8), longUtf8.substr(0, 17), true, longUtf8},
        {"Unicode path field of another name", cp437, 0, 0, test::UnicodePathField("old", utf8),
         cp437, false},
        // Info-ZIP writes DEL as the overlong C1 BF; no decoder takes such forms.
        {"Unicode path field, an overlong form", "del\x7F.txt", 3, 0,
         test::UnicodePathField("del\x7F.txt", "del\xC1\xBF.txt"), "del\x7F.txt", false},
        {"Unicode path field, a surrogate", cp437, 0, 0,
         test::UnicodePathField(cp437, "gr\xED\xBF\xBF.txt"), cp437, false},
        {"Unicode path field, above U+10FFFF", cp437, 0, 0,
         test::UnicodePathField(cp437, "gr\xF5\x80\x80\x80.txt"), cp437, false},
        {"Unicode path field, cut off in a sequence", cp437, 0, 0,
         test::UnicodePathField(cp437, "gr\xC3"), cp437, false},
        // WinZip: the stored name in code page 437 with "/", the field's with "\".
        {"Unicode path field with backslashes", "\x84/\x81.txt", 0, 0,
         test::UnicodePathField("\x84/\x81.txt", "\xC3\xA4\\\xC3\xBC.txt"), "\xC3\xBC.txt", true},
        {"Unicode path field with backslashes, a directory", "\x84/", 0, 0,
         test::UnicodePathField("\x84/", "\xC3\xA4\\"), "", true},
        {"MS-DOS, backslashes", "dir\\sub\\deep.txt", 0, 0, {}, "deep.txt", false},
        {"NTFS, backslashes", "dir\\sub\\deep.txt", 11, 0, {}, "deep.txt", false},
        {"VFAT, backslashes", "dir\\sub\\deep.txt", 14, 0, {}, "deep.txt", false},
        {"MS-DOS, backslashes and a slash", "dir/sub\\deep.txt", 0, 0, {}, "deep.txt", false},
        {"MS-DOS, a directory with backslashes", "dir\\sub\\", 0, 0, {}, "", false},
        {"NTFS, backslashes and flag bit 11", "d\\" + utf8, 11, 1u << 11, {}, utf8, true},
        {"Unix, a backslash is a character",
         "dir\\sub\\deep.txt",
         3,
         0,
         {},
         "dir\\sub\\deep",
         false,
         "dir\\sub\\deep.txt"},
        {"OS X, a backslash is a character", "a\\b.txt", 19, 0, {}, "a\\b.txt", false},
        {"Unicode path field after another field", cp437, 0, 0,
         [&] {
             Image x;
             x.U16(0x5455).U16(5).U8(3).U32(0x30000000);
             x.Append(test::UnicodePathField(cp437, utf8));
             return x.bytes();
         }(),
         utf8, true},
    };
    for (const auto& c : cases) {
        // Walked by the local headers; with directory offsets that fit no local header (the
        // directory entry is then the one they are all off by); taken from the central
        // directory after junk.
        for (const char* how : {"local headers", "shifted offsets", "central directory"}) {
            test::ZipLayout layout;
            layout.Host = c.host;
            layout.Flags = c.flags;
            layout.Extra = {{}, c.extra};
            if (how[0] == 's') {
                layout.MemberOffsetShift = 9;
            }
            if (how[0] == 'c') {
                layout.JunkAfter = {"JUNK"};
            }
            const Listing l = ListBytes(
                test::ZipArchive({{"a.txt", "A", 1, kS1, 1, 0}, {c.stored, "B", 1, kS2, 2, 0}},
                                 layout),
                "x.zip");
            SCOPED_TRACE(std::string(c.what) + ", " + how);
            ASSERT_EQ(l.Entries.size(), 2u);
            EXPECT_EQ(l.Entries[1].Name, c.name);
            EXPECT_EQ(WholeName(l.Entries[1]), c.full.empty() ? c.name : c.full);
            EXPECT_EQ(l.Entries[1].NameIsUtf8, c.isUtf8);
            EXPECT_EQ(l.Entries[1].Crc, 2u);
            EXPECT_EQ(l.Status, kArcEnd);
        }
    }
}

TEST(BuiltArchives, ZipNamesAndSizes) {
    // A name longer than 255 bytes still leads to the next member; Zip64 sizes; sizes of 2 to
    // 4 GiB are not negative; flag bit 11 marks UTF-8 names, cut by characters.
    const std::string longName = std::string(300, 'd') + "/lang.txt";
    Image img;
    img.U32(0x04034B50).U16(20).U16(0).U16(0).U32(kS1).U32(7).U32(1).U32(1);
    img.U16(static_cast<std::uint32_t>(longName.size())).U16(0).Text(longName).Text("x");
    img.U32(0x04034B50).U16(45).U16(0).U16(8).U32(kS2).U32(8);
    img.U32(0xFFFFFFFF).U32(0xFFFFFFFF).U16(5).U16(20).Text("z.bin");
    img.U16(0x0001).U16(16).U64(0x123456789ULL).U64(3);
    img.Text("zzz");
    img.U32(0x04034B50).U16(20).U16(1u << 11).U16(0).U32(kS1).U32(9).U32(0).U32(0xC0000000u);
    const std::string utf8 =
        "\xC3\xA4\xC3\xB6\xC3\xBC-gr\xC3\xB6\xC3\x9F"
        "e.txt";
    img.U16(static_cast<std::uint32_t>(utf8.size())).U16(0).Text(utf8);
    img.U32(0x02014B50).Zeros(42);
    Listing l = ListBytes(img.bytes(), "x.zip");
    ExpectEntries(l,
                  {{"lang.txt", 1, 1, 7, kS1},
                   {"z.bin", 0x123456789LL, 3, 8, kS2},
                   {"\xC3\xA4\xC3\xB6\xC3\xBC-gr\xC3\xB6\xC3\x9F"
                    "e.tx",
                    0xC0000000LL, 0, 9, kS1}},
                  kArcEnd, "zip names and sizes");
    ASSERT_EQ(l.Entries.size(), 3u);
    EXPECT_FALSE(l.Entries[0].NameIsUtf8);
    EXPECT_TRUE(l.Entries[2].NameIsUtf8);
}

// The lister ends the walk at a member with an impossible stamp; the finder delivers it.
TEST(BuiltArchives, ImpossibleStampEndsTheListersWalk) {
    const std::uint32_t month13 = Stamp(1995, 13, 1, 0, 0, 0);
    const std::vector<Member> members = {{"a.txt", "A", 1, kS1, 1, 0},
                                         {"b.txt", "B", 1, month13, 2, 0},
                                         {"c.txt", "C", 1, kS2, 3, 0}};
    std::vector<Expected> all = {
        {"a.txt", 1, 1, 1, kS1}, {"b.txt", 1, 1, 2, month13}, {"c.txt", 1, 1, 3, kS2}};
    if (ARC_LISTER) {
        all.resize(1);
    }
    ExpectEntries(ListBytes(test::ZipArchive(members, 0), "x.zip"), all,
                  ARC_LISTER ? kArcInvalid : kArcEnd, "month 13");
}

TEST(BuiltArchives, EmptyZipHasNoMember) {
    Image img;
    img.U32(0x06054B50).Zeros(18);
    ArchiveReader reader;
    ArcEntry e;
    EXPECT_EQ(reader.OpenArchiveFile(ArchiveFile::FromBytes(img.bytes()), "E.ZIP", e), kArcEnd);
    reader.CloseArchive();
}

TEST(BuiltArchives, SelfExtractorsAreWalkedFromTheirStart) {
    const auto arj = test::ArjArchive({{"in.txt", "abc", 3, kS1, 5, 0}}, false);
    const auto zip = test::ZipArchive({{"z.txt", "abc", 3, kS1, 6, 0}}, 0);
    struct Case {
        std::size_t row;  // 1-based
        const std::vector<std::uint8_t>* archive;
        const char* member;
    };
    const Case cases[] = {{12, &arj, "in.txt"},
                          {16, &arj, "in.txt"},
                          {18, &zip, "z.txt"},
                          {19, &zip, "z.txt"},
                          {5, &zip, "z.txt"}};
    for (const auto& c : cases) {
        const auto& row = SfxTable[c.row - 1];
        Image img;
        img.Text("MZ");
        // Row 18 does not fix its start: the archive follows its stub of 3000 bytes.
        const std::size_t start = row.Start != 0 ? static_cast<std::size_t>(row.Start) : 3000;
        img.PadTo(start);
        img.Append(*c.archive);
        img.Put(static_cast<std::size_t>(row.Mark1Pos), row.Mark1);
        img.Put(static_cast<std::size_t>(row.Mark2Pos), row.Mark2);
        Listing l = ListBytes(img.bytes(), "SETUP.EXE", kEveryKind);
        SCOPED_TRACE(row.Title);
        ASSERT_EQ(l.Entries.size(), 1u);
        EXPECT_EQ(l.Entries[0].Name, c.member);
        EXPECT_EQ(l.Entries[0].Kind, row.Kind);
        EXPECT_EQ(l.Status, kArcEnd);
    }
    Image img;
    img.Text("MZ").PadTo(15563).Append(zip);
    img.Put(30, "PKLITE");
    ArchiveReader noSfx(KindSettings{kAllKinds, kNoKinds});
    ArcEntry e;
    EXPECT_EQ(noSfx.OpenArchiveFile(ArchiveFile::FromBytes(img.bytes()), "SETUP.EXE", e),
              kArcNotAllowed);
    noSfx.CloseArchive();
}

#if ARC_LISTER
TEST(ValidateEntry, RejectsNegativeSizesAndImpossibleStamps) {
    struct Case {
        std::int64_t orig, packed;
        std::uint32_t stamp;
        std::uint8_t status;
    };
    const Case cases[] = {
        {1, 1, Stamp(1995, 1, 1, 0, 0, 0), 0},
        {-1, 1, Stamp(1995, 1, 1, 0, 0, 0), 239},
        {1, -1, Stamp(1995, 1, 1, 0, 0, 0), 239},
        {1, 1, Stamp(1995, 1, 1, 24, 0, 0), 239},
        {1, 1, Stamp(1995, 1, 1, 0, 60, 0), 239},
        {1, 1, (Stamp(1995, 1, 1, 0, 0, 0) & 0xFFFFFFE0u) | 30, 239},  // second 60
        {1, 1, Stamp(1995, 1, 1, 0, 0, 0) & 0xFFE0FFFFu, 239},         // day 0
        {1, 1, Stamp(1995, 13, 1, 0, 0, 0), 239},
        {1, 1, Stamp(1995, 0, 1, 0, 0, 0), 239},
        // Every year a DOS stamp can hold is a real year.
        {1, 1, Stamp(1980, 1, 1, 0, 0, 0), 0},
        {1, 1, Stamp(1999, 12, 31, 23, 59, 58), 0},
        {1, 1, Stamp(2000, 1, 1, 0, 0, 0), 0},
        {1, 1, Stamp(2024, 2, 29, 12, 0, 0), 0},
        {1, 1, Stamp(2079, 12, 31, 0, 0, 0), 0},
        {1, 1, Stamp(2080, 1, 1, 0, 0, 0), 0},
        {1, 1, Stamp(2107, 12, 31, 23, 59, 58), 0},
    };
    for (const auto& c : cases) {
        ArcEntry e;
        e.OrigSize = c.orig;
        e.PackedSize = c.packed;
        e.Stamp = c.stamp;
        EXPECT_EQ(ValidateEntry(e), c.status) << std::hex << c.stamp;
    }
}
#endif

TEST(Protocol, StatusValuesOfOpenNextAndClose) {
    ArchiveReader r;
    ArcEntry e;
    EXPECT_EQ(r.ArcError(), kArcOk);
    EXPECT_EQ(r.NextEntry(e), kArcNotOpen);
    EXPECT_EQ(r.CloseArchive(), kArcNotOpen);
    EXPECT_EQ(r.OpenArchive(test::Fixture("no-such-file.zip"), e), 2);
    EXPECT_EQ(r.OpenArchive(test::Fixture("no-such-dir/x.zip"), e), 3);
    EXPECT_EQ(r.OpenArchive(test::Fixture(""), e), 5);  // a directory
    EXPECT_EQ(r.OpenArchive(test::Fixture("README.md"), e), kArcNotAllowed);
    r.CloseArchive();
    EXPECT_EQ(r.OpenArchive(test::Fixture("plain.arc"), e), kArcOk);
    // A second open closes the first archive.
    EXPECT_EQ(r.OpenArchive(test::Fixture("stream.zip"), e), kArcOk);
    EXPECT_EQ(e.Name, "readme.txt");
    EXPECT_EQ(r.NextEntry(e), kArcEnd);
    EXPECT_EQ(r.NextEntry(e), kArcEnd);  // the archive stays open until closed
    EXPECT_EQ(r.CloseArchive(), kArcOk);
    ArchiveReader noZip(KindSettings{kAllKinds & ~KindBit(kKindZip)});
    EXPECT_EQ(noZip.OpenArchive(test::Fixture("plain.zip"), e), kArcNotAllowed);
    noZip.CloseArchive();
    // A file named like an archive that holds something else.
    EXPECT_EQ(ListBytes({'h', 'e', 'l', 'l', 'o', '\n'}, "fake.lzh").Status, kArcEnd);
    EXPECT_EQ(ListBytes({'h', 'e', 'l', 'l', 'o', '\n'}, "fake.arj").Entries.size(), 0u);
}

// Whatever state the reader is in, every call returns a status: after an open that found no
// archive, NextEntry reports the end instead of walking; after the end it stays there.
TEST(Protocol, EveryCallReturnsAStatusAfterAFailedOpen) {
    ArchiveReader r;
    ArcEntry e;
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* path;
        std::uint8_t openStatus;
    };
    const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o', '\n'};
    const Case cases[] = {
        {text, "readme.txt", kArcNotAllowed},  // no kind at all
        {text, "fake.zoo", kArcEnd},           // the archive header step failed
        {text, "fake.lzh", kArcEnd},           // no first member
        {test::ZooArchive({}), "empty.zoo", kArcEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(r.OpenArchiveFile(ArchiveFile::FromBytes(c.bytes), c.path, e), c.openStatus);
        EXPECT_EQ(r.NextEntry(e), kArcEnd);
        EXPECT_EQ(r.ArcError(), kArcEnd);
        EXPECT_EQ(r.NextEntry(e), kArcEnd);
        EXPECT_EQ(r.CloseArchive(), kArcOk);
        EXPECT_EQ(r.NextEntry(e), kArcNotOpen);
    }
    // A ZOO whose archive header failed is not walked from wherever that left the file.
    Image zoo;
    zoo.Zeros(34).Append(test::ZooArchive({{"A.TXT", "a", 1, kS1, 1, 0}}));
    EXPECT_EQ(r.OpenArchiveFile(ArchiveFile::FromBytes(zoo.bytes()), "bad.zoo", e), kArcEnd);
    EXPECT_EQ(r.NextEntry(e), kArcEnd);
    r.CloseArchive();
    // A file that is not open at all.
    EXPECT_EQ(r.OpenArchiveFile(ArchiveFile{}, "none.zip", e), kArcEnd);
    EXPECT_EQ(r.NextEntry(e), kArcEnd);
    EXPECT_EQ(r.CloseArchive(), kArcOk);
    // The kind is not allowed: nothing is read, ever.
    ArchiveReader none(KindSettings{kNoKinds});
    EXPECT_EQ(none.OpenArchive(test::Fixture("plain.arc"), e), kArcNotAllowed);
    EXPECT_EQ(none.NextEntry(e), kArcEnd);
    EXPECT_EQ(none.CloseArchive(), kArcOk);
}

TEST(Protocol, AWalkThatEndedStaysEnded) {
    // After a member the lister rejects, the following members are not walked either.
    const std::vector<Member> members = {{"a.txt", "A", 1, kS1, 1, 0},
                                         {"b.txt", "B", 1, Stamp(1995, 13, 1, 0, 0, 0), 2, 0},
                                         {"c.txt", "C", 1, kS2, 3, 0}};
    ArchiveReader r;
    ArcEntry e;
    r.OpenArchiveFile(ArchiveFile::FromBytes(test::ZipArchive(members, 0)), "x.zip", e);
    EXPECT_EQ(r.NextEntry(e), ARC_LISTER ? kArcInvalid : kArcOk);
    EXPECT_EQ(r.NextEntry(e), ARC_LISTER ? kArcEnd : kArcOk);
    EXPECT_EQ(e.Name, ARC_LISTER ? "b.txt" : "c.txt");
    EXPECT_EQ(r.NextEntry(e), kArcEnd);
    EXPECT_EQ(r.NextEntry(e), kArcEnd);
    EXPECT_EQ(r.CloseArchive(), kArcOk);
}

TEST(Protocol, MethodsListWithoutAWriterWritesNothing) {
    ListSfxTable({});
    int lines = 0;
    ListSfxTable([&lines](std::string_view) { ++lines; });
    EXPECT_EQ(lines, 11);
}

TEST(Protocol, OpensRelativeToADirectoryHandle) {
    const int dir = ::open(ARC_FIXTURE_DIR, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    ArchiveReader r;
    ArcEntry e;
    EXPECT_EQ(r.OpenArchiveAt(dir, "stream.zip", "anywhere/stream.zip", e), kArcOk);
    EXPECT_EQ(e.Name, "readme.txt");
    EXPECT_EQ(r.CloseArchive(), kArcOk);
    // The path the program shows decides the kind; the name is what is opened.
    EXPECT_EQ(r.OpenArchiveAt(dir, "plain.zip", "plain.dat", e), kArcNotAllowed);
    r.CloseArchive();
    EXPECT_EQ(r.OpenArchiveAt(dir, "no-such-file.zip", "no-such-file.zip", e), 2);
    EXPECT_EQ(r.OpenArchiveAt(dir, "no-such-dir/x.zip", "no-such-dir/x.zip", e), 3);
    EXPECT_EQ(r.OpenArchiveAt(dir, ".", "x.zip", e), 5);  // a directory
    ::close(dir);
}

TEST(Protocol, ReadersStartWithTheInitialSettingsOfTheVariant) {
    const ArchiveReader r;
    EXPECT_EQ(r.Kinds().AllowedKinds, kAllKinds);
    EXPECT_EQ(r.Kinds().SfxKinds, ARC_LISTER ? kAllKinds : kNoKinds);
}

// Each reader has its own open archive, status and kinds: two of them walk at once on one
// thread, and readers on other threads leave them alone.
TEST(Protocol, EachReaderHasItsOwnArchiveStatusAndKinds) {
    ArchiveReader zip;
    ArchiveReader arc(KindSettings{KindBit(kKindArc), kNoKinds});
    ArcEntry a, b;
    ASSERT_EQ(zip.OpenArchive(test::Fixture("plain.zip"), a), kArcOk);
    EXPECT_EQ(arc.OpenArchive(test::Fixture("stream.zip"), b), kArcNotAllowed);
    ASSERT_EQ(arc.OpenArchive(test::Fixture("plain.arc"), b), kArcOk);
    EXPECT_EQ(a.Name, "readme.txt");
    EXPECT_EQ(zip.NextEntry(a), kArcOk);  // the ZIP walk goes on where it was
    EXPECT_EQ(zip.NextEntry(a), kArcOk);
    EXPECT_EQ(a.Name, "notes.txt");
    std::thread other([] {
        ArchiveReader mine;
        ArcEntry e;
        EXPECT_EQ(mine.NextEntry(e), kArcNotOpen);
        EXPECT_EQ(mine.OpenArchive(test::Fixture("stream.zip"), e), kArcOk);
        EXPECT_EQ(mine.NextEntry(e), kArcEnd);
        EXPECT_EQ(mine.CloseArchive(), kArcOk);
    });
    other.join();
    EXPECT_EQ(arc.ArcError(), kArcOk);
    EXPECT_EQ(arc.CloseArchive(), kArcOk);
    EXPECT_EQ(zip.ArcError(), kArcOk);
    EXPECT_EQ(zip.NextEntry(a), kArcOk);
    EXPECT_EQ(a.Name, "empty.dat");
    EXPECT_EQ(zip.CloseArchive(), kArcOk);
    EXPECT_EQ(arc.CloseArchive(), kArcNotOpen);
}

}  // namespace
}  // namespace arc

namespace arc {
namespace {

// Inputs the fuzzer found, reduced to what they show.
TEST(BadInput, FuzzFindingsEndTheWalkCleanly) {
    // A name marked UTF-8 that is not: every stray continuation byte is a character.
    Image utf8;
    const std::string bad = "\xC3" + std::string(20, '\xB1');
    utf8.U32(0x04034B50).U16(20).U16(1u << 11).U16(0).U32(test::Stamp(1990, 1, 1, 0, 0, 0));
    utf8.U32(0).U32(0).U32(0).U16(static_cast<std::uint32_t>(bad.size())).U16(0).Text(bad);
    Listing l = ListBytes(utf8.bytes(), "x.zip");
    ASSERT_EQ(l.Entries.size(), 1u);
    EXPECT_EQ(l.Entries[0].Name, "\xC3\xB1" + std::string(11, '\xB1'));

    // Zip64 sizes at the top of the range: the walk ends instead of overflowing positions.
    Image zip64;
    zip64.U32(0x04034B50).U16(45).U16(0).U16(0).U32(test::Stamp(1990, 1, 1, 0, 0, 0)).U32(0);
    zip64.U32(0xFFFFFFFF).U32(0xFFFFFFFF).U16(1).U16(20).Text("z");
    zip64.U16(0x0001).U16(16).U64(~0ULL).U64(~0ULL);
    l = ListBytes(zip64.bytes(), "x.zip");
    EXPECT_TRUE(l.Entries.empty());  // the seek past its data fails
    EXPECT_EQ(l.Status, kArcEnd);

    // An LZH level-3 extended header claiming gigabytes: not read, the walk ends.
    Image lzh;
    lzh.U16(4).Text("-lh0-").U32(0).U32(0).U32(0).U8(0x20).U8(3).U16(0).U8('U').U32(40);
    lzh.U32(0xB2B2B2B2).U8(1).Zeros(20);
    l = ListBytes(lzh.bytes(), "x.lzh");
    EXPECT_TRUE(l.Entries.empty());
    EXPECT_EQ(l.Status, kArcEnd);
}

}  // namespace
}  // namespace arc
