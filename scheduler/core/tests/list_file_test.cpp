/*
 * Checks the list file from its byte layout up to loading, saving and the handling of damage. The
 * tests build small lists with SampleEntry and ListOf, encode them, and compare, patch, cut or
 * extend the bytes at offsets computed from an 8-byte header and records of 223 bytes.
 * DecodeEntryList returns the entries it could read and describes the rest in a ListFileDamage,
 * from which the notice text and the start-up message box are made. Tests that need real files use
 * a temporary directory of their own, and recording doubles take the place of message boxes and
 * cursors.
 */
#include "list_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "temp_dir.h"
#include "test_doubles.h"

namespace klw {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using testing::TempDir;

using testing::ReadBytes;
using testing::WriteBytes;

// The dates agree with the interval: last run on 6 May 1996 at 8:00, one day between runs, next
// run on 7 May at 8:00. One catch-up flag and one kind flag are set, so a test that wants another
// choice clears CatchUpLast or IsProgram before setting its own.
ScheduleEntry SampleEntry(const std::string& description) {
    ScheduleEntry e;
    e.Description = description;
    e.Command = "C:\\PROG\\TOOL.EXE /x";
    e.Weekdays = {true, true, true, true, true, false, false};
    e.CatchUpLast = true;
    e.IsProgram = true;
    e.AsIcon = true;
    e.IntervalCount = 1;
    e.IntervalUnit = kDays;
    e.FirstRun = DateTime(1, 5, 1996, 8, 0, 0);
    e.LastRun = DateTime(6, 5, 1996, 8, 0, 0);
    e.NextRun = DateTime(7, 5, 1996, 8, 0, 0);
    return e;
}

// Descriptions are numbered from 0, so ListOf(3) holds "Eintrag 0" to "Eintrag 2". The other
// fields are equal in each entry, which leaves the description to tell which entries survived.
EntryList ListOf(int count) {
    EntryList list;
    for (int i = 0; i < count; ++i) {
        list.Append(SampleEntry("Eintrag " + std::to_string(i)));
    }
    return list;
}

// The header is four 16-bit words, low byte first: the list's id 0x03E9, count 0, capacity 20 and
// growth step 5. Capacity and step are stored in the file, so other defaults in EntryList would
// change these bytes.
TEST(ListFileLayout, EmptyListIsEightBytes) {
    EXPECT_EQ(EncodeEntryList(EntryList()),
              (Bytes{0xE9, 0x03, 0x00, 0x00, 0x14, 0x00, 0x05, 0x00}));
}

// A record is an id (2 bytes), description (81), command (81), thirteen one-byte flags, interval
// count and unit (2 each) and three date-times of 14 bytes, together 223. The offsets are running
// sums: the command stands at 2 + 81 = 83, the flags at 83 + 81 = 164.
TEST(ListFileLayout, EntryFieldsStandAtTheirOffsets) {
    EntryList list;
    ScheduleEntry e = SampleEntry("Gr\xFC\xDF");  // "Grüß" in code page 1252
    // Two unequal bytes make the byte order visible: 0x0102 has to appear as 02 01.
    e.IntervalCount = 0x0102;
    e.FirstRun = DateTime(31, 12, 1996, 23, 59, 0);
    list.Append(e);
    const Bytes bytes = EncodeEntryList(list);
    ASSERT_EQ(bytes.size(), 8u + 223u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8),
              (Bytes{0xE9, 0x03, 0x01, 0x00, 0x14, 0x00, 0x05, 0x00}));
    const std::uint8_t* entry = bytes.data() + 8;
    EXPECT_EQ(Bytes(entry, entry + 7), (Bytes{0xE8, 0x03, 'G', 'r', 0xFC, 0xDF, 0x00}));
    // The last byte of the 81-byte description field, which is zero for a short text too.
    EXPECT_EQ(entry[2 + 80], 0x00);
    EXPECT_EQ(Bytes(entry + 83, entry + 87), (Bytes{'C', ':', '\\', 'P'}));
    EXPECT_EQ(Bytes(entry + 164, entry + 177),
              (Bytes{1, 1, 1, 1, 1, 0, 0, /*all*/ 0, /*last*/ 1, /*none*/ 0, /*msg*/ 0,
                     /*prog*/ 1, /*icon*/ 1}));
    EXPECT_EQ(Bytes(entry + 177, entry + 181), (Bytes{0x02, 0x01, 0x03, 0x00}));
    // A date-time begins with its own id, 0x07D0, then day, month, year, hour, minute and second
    // as words. The year 1996 is 0x07CC and stands as CC 07.
    EXPECT_EQ(Bytes(entry + 181, entry + 195),
              (Bytes{0xD0, 0x07, 31, 0, 12, 0, 0xCC, 0x07, 23, 0, 59, 0, 0, 0}));
    // LastRun follows FirstRun at 181 + 14 = 195 and NextRun at 195 + 14 = 209. Their days, 6 and
    // 7, tell them apart.
    EXPECT_EQ(Bytes(entry + 195, entry + 199), (Bytes{0xD0, 0x07, 6, 0}));
    EXPECT_EQ(Bytes(entry + 209, entry + 213), (Bytes{0xD0, 0x07, 7, 0}));
}

// 80 characters is the longest text that fits the 81-byte field together with its NUL; here the
// text reaches index 79 and the NUL takes index 80.
TEST(ListFileLayout, EightyCharacterDescriptionKeepsItsNulInTheLastByte) {
    EntryList list;
    list.Append(SampleEntry(std::string(80, 'x')));
    const Bytes bytes = EncodeEntryList(list);
    EXPECT_EQ(bytes[8 + 2 + 79], 'x');
    EXPECT_EQ(bytes[8 + 2 + 80], 0x00);
    EXPECT_EQ(DecodeEntryList(bytes).At(0).Description, std::string(80, 'x'));
}

// The 21st entry no longer fits the initial capacity of 20, so one step of 5 is added and 25 is
// stored.
TEST(ListFileLayout, CapacityGrowsByTheStep) {
    const Bytes bytes = EncodeEntryList(ListOf(21));
    ASSERT_EQ(bytes.size(), 8u + 21u * 223u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8),
              (Bytes{0xE9, 0x03, 21, 0x00, 25, 0x00, 0x05, 0x00}));
}

TEST(ListFileLayout, WrittenAndReadBackIsTheSameByteForByte) {
    EntryList list = ListOf(3);
    list.At(1).IsMessage = true;
    list.At(1).IsProgram = false;
    list.At(1).Command = "Zeit f\xFCr die Pause";
    const Bytes bytes = EncodeEntryList(list);
    // Starts as an error, so that kStreamOk below proves the decoder set it.
    StreamStatus status = kStreamError;
    const EntryList back = DecodeEntryList(bytes, &status);
    EXPECT_EQ(status, kStreamOk);
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.At(1), list.At(1));
    // Encoding again covers what the comparison of one entry leaves out: the other entries and the
    // header's capacity and step.
    EXPECT_EQ(EncodeEntryList(back), bytes);
}

TEST(EntryListOperations, FindAndRemoveByExactDescription) {
    EntryList list = ListOf(3);
    list.Append(SampleEntry("Eintrag 1"));  // a second entry with the same description
    EXPECT_EQ(list.FindByDescription("eintrag 1"), nullptr);
    ASSERT_NE(list.FindByDescription("Eintrag 1"), nullptr);
    // With two equal descriptions the first match wins, and the pointer refers to the entry inside
    // the list, not to a copy.
    EXPECT_EQ(list.FindByDescription("Eintrag 1"), &list.At(1));
    // Takes out one entry, the first match. The order 0, 1, 2, 1 becomes 0, 2, 1, so the duplicate
    // moves up to index 2.
    const auto removed = list.RemoveByDescription("Eintrag 1");
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.At(1).Description, "Eintrag 2");
    EXPECT_EQ(list.At(2).Description, "Eintrag 1");
    EXPECT_FALSE(list.RemoveByDescription("fehlt").has_value());
}

TEST(EntryListOperations, StopsAtTheMaximum) {
    // The requested capacity of 30000 is cut to kMaxCapacity. The list is then full with no room
    // to grow, and Append has to refuse by returning false and leave the count alone.
    EntryList list(std::vector<ScheduleEntry>(EntryList::kMaxCapacity), 30000, 5);
    EXPECT_EQ(list.Capacity(), EntryList::kMaxCapacity);
    EXPECT_FALSE(list.Append(SampleEntry("one more")));
    EXPECT_EQ(list.Count(), EntryList::kMaxCapacity);
}

// Damaged files. Entries are records of a fixed size, so a damaged record is passed over and
// the records after it are read; a file cut short keeps what is complete. Only what was read
// completely is used, and what could not be read is reported.
TEST(ListFileDamage, ReadsPastADamagedRecord) {
    const Bytes good = EncodeEntryList(ListOf(3));
    // Overwrites bytes of a copy and keeps the length, so each case damages one place and starts
    // from the same good file.
    auto with = [&](std::size_t at, std::initializer_list<std::uint8_t> patch) {
        Bytes b = good;
        std::copy(patch.begin(), patch.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    // The second record starts at 8 + 223 = 231. Within it, offsets 181 and 195 are the ids of
    // FirstRun and LastRun.
    const std::size_t second = 8 + 223;
    Bytes longer = good;
    longer.insert(longer.end(), {1, 2, 3, 4, 5});
    struct {
        const char* what;
        Bytes bytes;
        std::vector<int> read;  // which of the three entries were read
        StreamStatus status;
        // These count from 1 while the indexes in read count from 0: the second entry is index 1
        // and record number 2.
        std::vector<int> unread;  // numbers of the records reported
        // Entries the header counts but of which the file holds no byte. Cut 100 bytes into the
        // second of three, the file has record 2 unread and one entry missing. A count of 0x7FFF
        // over three records leaves 32767 - 3 = 32764 missing.
        int missing;
        // Left-over bytes are damage but no stream error: a count of 2 over three records leaves
        // 223 of them with status kStreamOk.
        std::size_t trailing;
        // Needed beside the status, since a count of -1 or a null object at the start ends with
        // kStreamOk and still yields no list. The empty file is the reverse: a read error that
        // does not count as damage, so Any() stays false.
        bool unreadable;
    } const cases[] = {
        {"cut inside the second entry",
         Bytes(good.begin(), good.begin() + second + 100),
         {0},
         kStreamReadError,
         {2},
         1,
         0,
         false},
        {"cut after the header",
         Bytes(good.begin(), good.begin() + 8),
         {},
         kStreamReadError,
         {},
         3,
         0,
         false},
        {"cut inside the header",
         Bytes(good.begin(), good.begin() + 5),
         {},
         kStreamReadError,
         {},
         0,
         0,
         true},
        {"unknown id for the second entry",
         with(second, {0x39, 0x05}),
         {0, 2},
         kStreamGetError,
         {2},
         0,
         0,
         false},
        {"no object in place of the second entry",
         with(second, {0, 0}),
         {0, 2},
         kStreamReadError,
         {2},
         0,
         0,
         false},
        {"no object in place of a date-time",
         with(second + 195, {0, 0}),
         {0, 2},
         kStreamReadError,
         {2},
         0,
         0,
         false},
        {"unknown date-time id",
         with(second + 181, {0xD1, 0x07}),
         {0, 2},
         kStreamGetError,
         {2},
         0,
         0,
         false},
        {"first entry damaged", with(8, {0, 0}), {1, 2}, kStreamReadError, {1}, 0, 0, false},
        {"count larger than the file",
         with(2, {0xFF, 0x7F}),
         {0, 1, 2},
         kStreamReadError,
         {},
         32767 - 3,
         0,
         false},
        {"count smaller than the file",
         with(2, {0x02, 0x00}),
         {0, 1},
         kStreamOk,
         {},
         0,
         223,
         false},
        {"bytes after the last entry", longer, {0, 1, 2}, kStreamOk, {}, 0, 5, false},
        {"negative count", with(2, {0xFF, 0xFF}), {}, kStreamOk, {}, 0, 0, true},
        {"not a list", with(0, {0xE8, 0x03}), {}, kStreamGetError, {}, 0, 0, true},
        {"no object at the start", with(0, {0, 0}), {}, kStreamOk, {}, 0, 0, true},
        {"empty file", Bytes{}, {}, kStreamReadError, {}, 0, 0, false},
    };
    const EntryList three = ListOf(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StreamStatus status = kStreamOk;
        ListFileDamage damage;
        const EntryList list = DecodeEntryList(c.bytes, &status, &damage);
        ASSERT_EQ(list.Count(), static_cast<int>(c.read.size()));
        for (std::size_t i = 0; i < c.read.size(); ++i) {
            // Comparing whole entries also shows that reading resumed exactly at the next record
            // boundary after the damaged one.
            EXPECT_EQ(list.At(static_cast<int>(i)), three.At(c.read[i]));
        }
        EXPECT_EQ(status, c.status);
        // The stored capacity has to be at least the number of entries really read, whatever count
        // the header claims.
        EXPECT_GE(list.Capacity(), list.Count());
        std::vector<int> unread;
        for (const UnreadRecord& r : damage.records) {
            unread.push_back(r.number);
        }
        EXPECT_EQ(unread, c.unread);
        EXPECT_EQ(damage.missing, c.missing);
        EXPECT_EQ(damage.trailingBytes, c.trailing);
        EXPECT_EQ(damage.unreadable, c.unreadable);
        EXPECT_EQ(damage.Any(),
                  !c.unread.empty() || c.missing > 0 || c.trailing > 0 || c.unreadable);
    }
}

// A damaged record is named by its description when the field is whole, with anything that is
// not text shown as "?".
TEST(ListFileDamage, NamesTheRecordsThatCouldNotBeRead) {
    EntryList list;
    list.Append(SampleEntry("Sicherung"));
    // Control characters and 0x81, which code page 1252 leaves unassigned, are no text; the
    // letter 0xE4 (ä) is.
    list.Append(SampleEntry("Mahnung\x01\x7F\x81\xE4"));
    list.Append(SampleEntry("Rest"));
    list.Append(SampleEntry("Ende"));
    Bytes bytes = EncodeEntryList(list);
    for (const std::size_t record : {0u, 1u}) {
        // Changes the id from 0x03E8 to 0x0399 and leaves the description behind it whole, so the
        // record can still be named.
        bytes[8 + 223 * record] = 0x99;  // an unknown id
    }
    // Of the fourth record 2 id bytes and 38 of the 81 description bytes remain. "Ende" itself is
    // still there, but the field is not whole, so the description is reported as empty.
    bytes.resize(8 + 223 * 3 + 40);  // the fourth cut inside its description
    ListFileDamage damage;
    const EntryList read = DecodeEntryList(bytes, nullptr, &damage);
    ASSERT_EQ(read.Count(), 1);
    EXPECT_EQ(read.At(0).Description, "Rest");
    ASSERT_EQ(damage.records.size(), 3u);
    EXPECT_EQ(damage.records[0].description, "Sicherung");
    EXPECT_EQ(damage.records[1].description, "Mahnung???\xE4");
    // The notice has to use the cleaned description; a raw control character would reach the
    // message box otherwise.
    EXPECT_NE(ListFileDamageText(damage, "/u/KLOCKWRD.DAT", std::nullopt)
                  .find("\rEintrag Nr. 2: Mahnung???\xE4\r"),
              std::string::npos);
    EXPECT_EQ(damage.records[2].number, 4);
    EXPECT_EQ(damage.records[2].description, "");
}

// More records than a list can hold: those beyond the maximum are not taken, and said so.
TEST(ListFileDamage, RecordsBeyondTheMaximumAreReported) {
    std::vector<ScheduleEntry> many(EntryList::kMaxCapacity + 2, SampleEntry("x"));
    many.back().Description = "zuletzt";
    // A list cannot hold more than kMaxCapacity entries, so the oversized file is pieced together:
    // a full list first, then two more records.
    Bytes bytes = EncodeEntryList(EntryList(
        std::vector<ScheduleEntry>(many.begin(), many.end() - 2), EntryList::kMaxCapacity, 5));
    for (int i = 0; i < 2; ++i) {
        EntryList one;
        one.Append(many[static_cast<std::size_t>(EntryList::kMaxCapacity + i)]);
        const Bytes record = EncodeEntryList(one);
        // Each extra record is encoded as a list of one, whose 8 header bytes are skipped.
        bytes.insert(bytes.end(), record.begin() + 8, record.end());
    }
    const auto count = static_cast<std::uint16_t>(EntryList::kMaxCapacity + 2);
    // The count is raised by 2 to match the appended records, low byte first. Without this they
    // would be reported as trailing bytes instead of records.
    bytes[2] = static_cast<std::uint8_t>(count & 0xFF);
    bytes[3] = static_cast<std::uint8_t>(count >> 8);
    ListFileDamage damage;
    const EntryList read = DecodeEntryList(bytes, nullptr, &damage);
    EXPECT_EQ(read.Count(), EntryList::kMaxCapacity);
    ASSERT_EQ(damage.records.size(), 2u);
    EXPECT_EQ(damage.records[0].number, EntryList::kMaxCapacity + 1);
    EXPECT_EQ(damage.records[1].description, "zuletzt");
}

TEST(ListFileDamage, GarbageNeverCrashes) {
    // A fixed seed gives the same sequence of damage on each run with the same C library, so a
    // failure can be repeated.
    std::srand(7);
    for (int round = 0; round < 2000; ++round) {
        Bytes b = EncodeEntryList(ListOf(2));
        const int flips = 1 + std::rand() % 8;
        for (int i = 0; i < flips; ++i) {
            b[static_cast<std::size_t>(std::rand()) % b.size()] =
                static_cast<std::uint8_t>(std::rand());
        }
        // The new length lies between 0 and the full 454 bytes, both included. Cutting comes after
        // the flips, because an empty buffer would make the modulo above divide by zero.
        b.resize(static_cast<std::size_t>(std::rand()) % (b.size() + 1));
        const EntryList list = DecodeEntryList(b);
        // The bytes hold at most two records, so a count field flipped to a large number must not
        // produce more entries.
        EXPECT_LE(list.Count(), 2);
    }
}

TEST(ListFileDamage, NoticeNamesWhatCouldNotBeRead) {
    ListFileDamage records;
    // An empty description stands for one that could not be read, and the notice says so instead
    // of leaving a blank after the colon.
    records.records = {{3, "Sicherung"}, {7, ""}};
    records.missing = 2;
    ListFileDamage many;
    // Twelve records pass the ten that the notice lists by name, so the last two are summed up as
    // "und 2 weitere".
    for (int i = 1; i <= 12; ++i) {
        many.records.push_back({i, 'E' + std::to_string(i)});
    }
    // A single missing entry checks the singular wording, where the case above with 2 checks the
    // plural.
    many.missing = 1;
    many.trailingBytes = 5;
    ListFileDamage whole;
    whole.unreadable = true;
    const std::string path = "/home/u/KLOCKWRD.DAT";
    const std::string kept = "/home/u/KLOCKWRD.DAT.defekt";
    struct {
        const ListFileDamage& damage;
        std::optional<std::string> keptAs;
        // Literals are split after some hex escapes because a following letter such as d or b is
        // itself a hex digit and would be read as part of the escape.
        std::string text;
    } const cases[] = {
        {records, kept,
         "Die Datei /home/u/KLOCKWRD.DAT ist besch\xE4"
         "digt.\r\r"
         "Diese Eintr\xE4ge konnten nicht gelesen werden und fehlen in der Ausf\xFChrungsliste:\r"
         "Eintrag Nr. 3: Sicherung\r"
         "Eintrag Nr. 7 (Bezeichnung unlesbar)\r\r"
         "Die Datei endet vorzeitig: 2 weitere Eintr\xE4ge fehlen.\r\r"
         "Die Datei ist unver\xE4ndert als /home/u/KLOCKWRD.DAT.defekt aufbewahrt. Alle \xFC"
         "brigen Eintr\xE4ge werden wie gewohnt ausgef\xFChrt."},
        {many, std::nullopt,
         "Die Datei /home/u/KLOCKWRD.DAT ist besch\xE4"
         "digt.\r\r"
         "Diese Eintr\xE4ge konnten nicht gelesen werden und fehlen in der Ausf\xFChrungsliste:\r"
         "Eintrag Nr. 1: E1\rEintrag Nr. 2: E2\rEintrag Nr. 3: E3\rEintrag Nr. 4: E4\r"
         "Eintrag Nr. 5: E5\rEintrag Nr. 6: E6\rEintrag Nr. 7: E7\rEintrag Nr. 8: E8\r"
         "Eintrag Nr. 9: E9\rEintrag Nr. 10: E10\rund 2 weitere\r\r"
         "Die Datei endet vorzeitig: 1 weiterer Eintrag fehlt.\r\r"
         "Nach dem letzten Eintrag folgen 5 Bytes, die nicht gelesen wurden.\r\r"
         "Eine Kopie der Datei konnte nicht angelegt werden. Alle \xFC"
         "brigen Eintr\xE4ge werden wie gewohnt ausgef\xFChrt."},
        {whole, kept,
         "Die Datei /home/u/KLOCKWRD.DAT ist besch\xE4"
         "digt. Sie konnte nicht gelesen werden; "
         "die Ausf\xFChrungsliste beginnt leer.\r\r"
         "Die Datei ist unver\xE4ndert als /home/u/KLOCKWRD.DAT.defekt aufbewahrt."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ListFileDamageText(c.damage, path, c.keptAs), c.text);
    }
}

// The damaged file is kept under a name of its own before a save replaces it, and an earlier
// copy is never replaced by a later one.
TEST(ListFileDamage, DamagedFileIsKeptBesideTheListFile) {
    TempDir dir;
    const std::string path = dir.File("KLOCKWRD.DAT");
    Bytes first = EncodeEntryList(ListOf(2));
    // Changes the id of the first record, so the file counts as damaged at its start.
    first[8] = 0x77;
    WriteBytes(path, first);
    EXPECT_EQ(KeepDamagedListFile(path), dir.File("KLOCKWRD.DAT.defekt"));
    // The kept copy already holds these bytes, so the second call returns its name and makes no
    // new one.
    EXPECT_EQ(KeepDamagedListFile(path), dir.File("KLOCKWRD.DAT.defekt")) << "kept once";
    EXPECT_FALSE(fs::exists(dir.File("KLOCKWRD.DAT.defekt.2")));

    testing::RecordingBoxes boxes;
    testing::RecordingCursors cursors;
    // The save has to give the list file's name to a new file. Written in place, it would change
    // the kept copy too wherever that is a link to the same file.
    ASSERT_EQ(SaveEntryList(ListOf(1), path, boxes, cursors), kStreamOk);
    EXPECT_EQ(ReadBytes(dir.File("KLOCKWRD.DAT.defekt")), first);
    EXPECT_EQ(ReadBytes(path).size(), 8u + 223u);

    Bytes second = EncodeEntryList(ListOf(3));
    // The header now claims 9 entries over 3 records. The bytes differ from the first copy, so a
    // new name with the suffix .2 is due.
    second[2] = 9;
    WriteBytes(path, second);
    EXPECT_EQ(KeepDamagedListFile(path), dir.File("KLOCKWRD.DAT.defekt.2"));
    EXPECT_EQ(ReadBytes(dir.File("KLOCKWRD.DAT.defekt")), first);
    EXPECT_EQ(ReadBytes(dir.File("KLOCKWRD.DAT.defekt.2")), second);
}

// Where the name cannot be linked to the file (another file system behind a symbolic link),
// its bytes are copied.
TEST(ListFileDamage, DamagedFileOnAnotherFileSystemIsCopied) {
    TempDir dir;
    TempDir other(testing::MemoryFileSystemOrTemp());
    struct stat a {
    }, b{};
    ::stat(dir.Path().c_str(), &a);
    ::stat(other.Path().c_str(), &b);
    // Equal device numbers mean both directories lie on one file system, where linking would work
    // and the copying would not be tested.
    if (a.st_dev == b.st_dev) {
        GTEST_SKIP() << "no second file system here";
    }
    const Bytes damaged = {0xE9, 0x03, 0x05, 0x00, 1, 2, 3};
    WriteBytes(other.File("liste"), damaged);
    fs::create_symlink(other.File("liste"), dir.File("KLOCKWRD.DAT"));
    EXPECT_EQ(KeepDamagedListFile(dir.File("KLOCKWRD.DAT")), dir.File("KLOCKWRD.DAT.defekt"));
    EXPECT_EQ(ReadBytes(dir.File("KLOCKWRD.DAT.defekt")), damaged);
    // A kept symbolic link would still lead to the list file's own target and change with it, so
    // the copy has to be a file of its own.
    EXPECT_FALSE(fs::is_symlink(dir.File("KLOCKWRD.DAT.defekt")));
}

TEST(ListFileDamage, StartUpReportShowsOneBoxOnlyForADamagedFile) {
    TempDir dir;
    const std::string path = dir.File("KLOCKWRD.DAT");
    const DateTime now(6, 5, 1996, 10, 0, 0);
    WriteBytes(path, EncodeEntryList(ListOf(2)));
    ListFileDamage damage;
    EXPECT_EQ(LoadEntryList(path, now, &damage).Count(), 2);
    testing::RecordingBoxes boxes;
    ReportListFileDamage(damage, path, boxes);
    // An undamaged load leaves the damage empty, and the report then neither shows a box nor
    // creates a copy.
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(fs::exists(path + ".defekt"));

    Bytes bytes = EncodeEntryList(ListOf(3));
    // Turns the second record's id from 0x03E8 into 0x0300, which is an unknown id and not the
    // null object, whose two bytes are both zero.
    bytes[8 + 223] = 0;
    WriteBytes(path, bytes);
    EXPECT_EQ(LoadEntryList(path, now, &damage).Count(), 2);
    ReportListFileDamage(damage, path, boxes);
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The wording is checked in NoticeNamesWhatCouldNotBeRead; here it matters that the box names
    // the copy that was really kept.
    EXPECT_EQ(boxes.shown[0].text, ListFileDamageText(damage, path, path + ".defekt"));
    EXPECT_EQ(boxes.shown[0].caption, "Klockwarden - Fehlerinformation");
    EXPECT_EQ(boxes.shown[0].style, mb::kIconStop | mb::kOk);
    EXPECT_EQ(ReadBytes(path + ".defekt"), bytes);
}

TEST(ListFileLoad, MissingEmptyAndReadOnlyFilesGiveAnEmptyList) {
    TempDir dir;
    const DateTime now(6, 5, 1996, 10, 0, 0);
    EXPECT_EQ(LoadEntryList(dir.File("KLOCKWRD.DAT"), now).Count(), 0);
    WriteBytes(dir.File("empty.dat"), {});
    EXPECT_EQ(LoadEntryList(dir.File("empty.dat"), now).Count(), 0);
    // The bytes are a good list of two, so the empty result below comes from the missing write
    // permission alone.
    WriteBytes(dir.File("ro.dat"), EncodeEntryList(ListOf(2)));
    ::chmod(dir.File("ro.dat").c_str(), 0444);
    EXPECT_EQ(LoadEntryList(dir.File("ro.dat"), now).Count(), 0);
}

TEST(ListFileLoad, EntriesWithoutCatchUpAreMovedPastTheStart) {
    TempDir dir;
    EntryList list;
    ScheduleEntry none = SampleEntry("keine");
    none.CatchUpLast = false;
    none.CatchUpNone = true;
    none.NextRun = DateTime(5, 5, 1996, 8, 0, 0);
    ScheduleEntry all = SampleEntry("alle");
    all.CatchUpLast = false;
    all.CatchUpAll = true;
    all.NextRun = DateTime(5, 5, 1996, 8, 0, 0);
    list.Append(none);
    list.Append(all);
    WriteBytes(dir.File("KLOCKWRD.DAT"), EncodeEntryList(list));
    const Bytes before = ReadBytes(dir.File("KLOCKWRD.DAT"));

    // The start is 6 May at 10:00:12. From 5 May 8:00 the entry without catch-up steps by days
    // over 6 May 8:00, which is past, to 7 May 8:00. The one that catches up every run keeps 5
    // May, so its missed runs are still due.
    const EntryList loaded =
        LoadEntryList(dir.File("KLOCKWRD.DAT"), DateTime(6, 5, 1996, 10, 0, 12));
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.At(0).NextRun, DateTime(7, 5, 1996, 8, 0, 0));
    EXPECT_EQ(loaded.At(1).NextRun, DateTime(5, 5, 1996, 8, 0, 0));
    EXPECT_EQ(ReadBytes(dir.File("KLOCKWRD.DAT")), before);  // nothing written back
}

TEST(ListFileSave, WritesTheWholeListWithTheWaitCursor) {
    TempDir dir;
    testing::RecordingBoxes boxes;
    testing::RecordingCursors cursors;
    const std::string path = dir.File("KLOCKWRD.DAT");
    EXPECT_EQ(SaveEntryList(EntryList(), path, boxes, cursors), kStreamOk);
    EXPECT_EQ(ReadBytes(path), (Bytes{0xE9, 0x03, 0x00, 0x00, 0x14, 0x00, 0x05, 0x00}));
    EXPECT_TRUE(boxes.shown.empty());
    // The arrow has to come back after the wait cursor, or the program would look busy after a
    // save.
    EXPECT_EQ(cursors.shapes, (std::vector<CursorShape>{CursorShape::Wait, CursorShape::Arrow}));

    EXPECT_EQ(SaveEntryList(ListOf(2), path, boxes, cursors), kStreamOk);
    EXPECT_EQ(ReadBytes(path).size(), 8u + 2 * 223u);
    EXPECT_EQ(fs::directory_iterator(fs::path(path).parent_path()) == fs::directory_iterator(),
              false);
    // Counts the directory after two saves: a temporary file that a save failed to rename or
    // remove would make it more than one.
    int files = 0;
    for ([[maybe_unused]] const auto& f : fs::directory_iterator(fs::path(path).parent_path())) {
        ++files;
    }
    EXPECT_EQ(files, 1);  // no temporary file left beside it
}

TEST(ListFileSave, ReadOnlyFileAsksRetryOrCancelAndKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.File("KLOCKWRD.DAT");
    const Bytes old = EncodeEntryList(ListOf(1));
    WriteBytes(path, old);
    ::chmod(path.c_str(), 0444);

    testing::RecordingBoxes boxes;
    testing::RecordingCursors cursors;
    // Retry leads to a second attempt that fails in the same way, and Cancel then ends the save
    // with the status of that failure.
    boxes.answers = {mb::kIdRetry, mb::kIdCancel};
    EXPECT_EQ(SaveEntryList(ListOf(3), path, boxes, cursors), kStreamInitError);
    ASSERT_EQ(boxes.shown.size(), 2u);
    for (const auto& box : boxes.shown) {
        EXPECT_EQ(box.text, "Stream kann nicht initialisiert werden");
        EXPECT_EQ(box.caption, "Klockwarden - Fehler beim Speichern");
        EXPECT_EQ(box.style, 0x15u);
    }
    EXPECT_EQ(ReadBytes(path), old);
    // Two attempts, each with a wait cursor and an arrow: the arrow is restored before the next
    // attempt starts.
    EXPECT_EQ(cursors.shapes.size(), 4u);
}

TEST(ListFileSave, FullDiskKeepsTheOldFileComplete) {
    TempDir dir;
    const std::string path = dir.File("KLOCKWRD.DAT");
    const Bytes old = EncodeEntryList(ListOf(2));
    WriteBytes(path, old);

    // A file size limit stands in for a full disk: writes beyond it fail with EFBIG.
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // By default this signal ends the process. Ignored, it lets the write return an error that the
    // save can report.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Ten entries take 8 + 10 * 223 = 2238 bytes and pass this limit, while the old file of 454
    // bytes lies below it. Lowering just the soft limit allows it to be raised again afterwards.
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    testing::RecordingBoxes boxes;
    testing::RecordingCursors cursors;
    const StreamStatus status = SaveEntryList(ListOf(10), path, boxes, cursors);

    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and signal handling belong to the whole process, so both are put back before the
    // checks and before later tests write files.
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(status, kStreamWriteError);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Stream kann nicht erweitert werden");
    // The old bytes survive because the new list is not written over them: the failure comes
    // before the list file is replaced.
    EXPECT_EQ(ReadBytes(path), old);
}

// The texts for a failed initialisation and a failed write are checked in the save tests above,
// where those errors really occur.
TEST(ListFileSave, ErrorTextsByCode) {
    EXPECT_EQ(StreamErrorText(-1), "Zugriffsfehler");
    EXPECT_EQ(StreamErrorText(-3),
              "Leseversuch \xFC"
              "ber das Ende des Stream hinaus");
    EXPECT_EQ(StreamErrorText(-5), "Get f\xFCr einen unregistrierten Objekttyp");
    EXPECT_EQ(StreamErrorText(-6), "Put f\xFCr einen unregistrierten Objekttyp");
    EXPECT_EQ(StreamErrorText(-7), "Nicht identifizierbarer Fehler des Streams");
}

}  // namespace
}  // namespace klw
