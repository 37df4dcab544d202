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

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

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

EntryList ListOf(int count) {
    EntryList list;
    for (int i = 0; i < count; ++i) {
        list.Append(SampleEntry("Eintrag " + std::to_string(i)));
    }
    return list;
}

TEST(ListFileLayout, EmptyListIsEightBytes) {
    EXPECT_EQ(EncodeEntryList(EntryList()),
              (Bytes{0xE9, 0x03, 0x00, 0x00, 0x14, 0x00, 0x05, 0x00}));
}

TEST(ListFileLayout, EntryFieldsStandAtTheirOffsets) {
    EntryList list;
    ScheduleEntry e = SampleEntry("Gr\xFC\xDF");  // "Grüß" in code page 1252
    e.IntervalCount = 0x0102;
    e.FirstRun = DateTime(31, 12, 1996, 23, 59, 0);
    list.Append(e);
    const Bytes bytes = EncodeEntryList(list);
    ASSERT_EQ(bytes.size(), 8u + 223u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8),
              (Bytes{0xE9, 0x03, 0x01, 0x00, 0x14, 0x00, 0x05, 0x00}));
    const std::uint8_t* entry = bytes.data() + 8;
    EXPECT_EQ(Bytes(entry, entry + 7), (Bytes{0xE8, 0x03, 'G', 'r', 0xFC, 0xDF, 0x00}));
    EXPECT_EQ(entry[2 + 80], 0x00);
    EXPECT_EQ(Bytes(entry + 83, entry + 87), (Bytes{'C', ':', '\\', 'P'}));
    EXPECT_EQ(Bytes(entry + 164, entry + 177),
              (Bytes{1, 1, 1, 1, 1, 0, 0, /*all*/ 0, /*last*/ 1, /*none*/ 0, /*msg*/ 0,
                     /*prog*/ 1, /*icon*/ 1}));
    EXPECT_EQ(Bytes(entry + 177, entry + 181), (Bytes{0x02, 0x01, 0x03, 0x00}));
    EXPECT_EQ(Bytes(entry + 181, entry + 195),
              (Bytes{0xD0, 0x07, 31, 0, 12, 0, 0xCC, 0x07, 23, 0, 59, 0, 0, 0}));
    EXPECT_EQ(Bytes(entry + 195, entry + 199), (Bytes{0xD0, 0x07, 6, 0}));
    EXPECT_EQ(Bytes(entry + 209, entry + 213), (Bytes{0xD0, 0x07, 7, 0}));
}

TEST(ListFileLayout, EightyCharacterDescriptionKeepsItsNulInTheLastByte) {
    EntryList list;
    list.Append(SampleEntry(std::string(80, 'x')));
    const Bytes bytes = EncodeEntryList(list);
    EXPECT_EQ(bytes[8 + 2 + 79], 'x');
    EXPECT_EQ(bytes[8 + 2 + 80], 0x00);
    EXPECT_EQ(DecodeEntryList(bytes).At(0).Description, std::string(80, 'x'));
}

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
    StreamStatus status = kStreamError;
    const EntryList back = DecodeEntryList(bytes, &status);
    EXPECT_EQ(status, kStreamOk);
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.At(1), list.At(1));
    EXPECT_EQ(EncodeEntryList(back), bytes);
}

TEST(EntryListOperations, FindAndRemoveByExactDescription) {
    EntryList list = ListOf(3);
    list.Append(SampleEntry("Eintrag 1"));  // a second entry with the same description
    EXPECT_EQ(list.FindByDescription("eintrag 1"), nullptr);
    ASSERT_NE(list.FindByDescription("Eintrag 1"), nullptr);
    EXPECT_EQ(list.FindByDescription("Eintrag 1"), &list.At(1));
    const auto removed = list.RemoveByDescription("Eintrag 1");
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.At(1).Description, "Eintrag 2");
    EXPECT_EQ(list.At(2).Description, "Eintrag 1");
    EXPECT_FALSE(list.RemoveByDescription("fehlt").has_value());
}

TEST(EntryListOperations, StopsAtTheMaximum) {
    EntryList list(std::vector<ScheduleEntry>(EntryList::kMaxCapacity), 30000, 5);
    EXPECT_EQ(list.Capacity(), EntryList::kMaxCapacity);
    EXPECT_FALSE(list.Append(SampleEntry("one more")));
    EXPECT_EQ(list.Count(), EntryList::kMaxCapacity);
}

// Damaged files: keep what was read completely before the damage, never more.
TEST(ListFileDamage, KeepsTheEntriesReadBeforeTheDamage) {
    const Bytes good = EncodeEntryList(ListOf(3));
    auto with = [&](std::size_t at, std::initializer_list<std::uint8_t> patch) {
        Bytes b = good;
        std::copy(patch.begin(), patch.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    const std::size_t second = 8 + 223;
    struct {
        const char* what;
        Bytes bytes;
        int entries;
        StreamStatus status;
    } const cases[] = {
        {"cut inside the second entry", Bytes(good.begin(), good.begin() + second + 100), 1,
         kStreamReadError},
        {"cut after the header", Bytes(good.begin(), good.begin() + 8), 0, kStreamReadError},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 5), 0, kStreamReadError},
        {"unknown id for the second entry", with(second, {0x39, 0x05}), 1, kStreamGetError},
        {"no object in place of the second entry", with(second, {0, 0}), 1, kStreamReadError},
        {"no object in place of a date-time", with(second + 195, {0, 0}), 1, kStreamReadError},
        {"unknown date-time id", with(second + 181, {0xD1, 0x07}), 1, kStreamGetError},
        {"count larger than the file", with(2, {0xFF, 0x7F}), 3, kStreamReadError},
        {"negative count", with(2, {0xFF, 0xFF}), 0, kStreamOk},
        {"not a list", with(0, {0xE8, 0x03}), 0, kStreamGetError},
        {"empty file", Bytes{}, 0, kStreamReadError},
    };
    for (const auto& c : cases) {
        StreamStatus status = kStreamOk;
        const EntryList list = DecodeEntryList(c.bytes, &status);
        EXPECT_EQ(list.Count(), c.entries) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_GE(list.Capacity(), list.Count()) << c.what;
        for (int i = 0; i < list.Count(); ++i) {
            EXPECT_EQ(list.At(i), ListOf(3).At(i)) << c.what;
        }
    }
}

TEST(ListFileDamage, GarbageNeverCrashes) {
    std::srand(7);
    for (int round = 0; round < 2000; ++round) {
        Bytes b = EncodeEntryList(ListOf(2));
        const int flips = 1 + std::rand() % 8;
        for (int i = 0; i < flips; ++i) {
            b[static_cast<std::size_t>(std::rand()) % b.size()] =
                static_cast<std::uint8_t>(std::rand());
        }
        b.resize(static_cast<std::size_t>(std::rand()) % (b.size() + 1));
        const EntryList list = DecodeEntryList(b);
        EXPECT_LE(list.Count(), 2);
    }
}

TEST(ListFileLoad, MissingEmptyAndReadOnlyFilesGiveAnEmptyList) {
    TempDir dir;
    const DateTime now(6, 5, 1996, 10, 0, 0);
    EXPECT_EQ(LoadEntryList(dir.File("KLOCKWRD.DAT"), now).Count(), 0);
    WriteFile(dir.File("empty.dat"), {});
    EXPECT_EQ(LoadEntryList(dir.File("empty.dat"), now).Count(), 0);
    WriteFile(dir.File("ro.dat"), EncodeEntryList(ListOf(2)));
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
    WriteFile(dir.File("KLOCKWRD.DAT"), EncodeEntryList(list));
    const Bytes before = ReadFile(dir.File("KLOCKWRD.DAT"));

    const EntryList loaded =
        LoadEntryList(dir.File("KLOCKWRD.DAT"), DateTime(6, 5, 1996, 10, 0, 12));
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.At(0).NextRun, DateTime(7, 5, 1996, 8, 0, 0));
    EXPECT_EQ(loaded.At(1).NextRun, DateTime(5, 5, 1996, 8, 0, 0));
    EXPECT_EQ(ReadFile(dir.File("KLOCKWRD.DAT")), before);  // nothing written back
}

TEST(ListFileSave, WritesTheWholeListWithTheWaitCursor) {
    TempDir dir;
    testing::RecordingBoxes boxes;
    testing::RecordingCursors cursors;
    const std::string path = dir.File("KLOCKWRD.DAT");
    EXPECT_EQ(SaveEntryList(EntryList(), path, boxes, cursors), kStreamOk);
    EXPECT_EQ(ReadFile(path), (Bytes{0xE9, 0x03, 0x00, 0x00, 0x14, 0x00, 0x05, 0x00}));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(cursors.shapes, (std::vector<CursorShape>{CursorShape::Wait, CursorShape::Arrow}));

    EXPECT_EQ(SaveEntryList(ListOf(2), path, boxes, cursors), kStreamOk);
    EXPECT_EQ(ReadFile(path).size(), 8u + 2 * 223u);
    EXPECT_EQ(fs::directory_iterator(fs::path(path).parent_path()) == fs::directory_iterator(),
              false);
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
    WriteFile(path, old);
    ::chmod(path.c_str(), 0444);

    testing::RecordingBoxes boxes;
    testing::RecordingCursors cursors;
    boxes.answers = {mb::kIdRetry, mb::kIdCancel};
    EXPECT_EQ(SaveEntryList(ListOf(3), path, boxes, cursors), kStreamInitError);
    ASSERT_EQ(boxes.shown.size(), 2u);
    for (const auto& box : boxes.shown) {
        EXPECT_EQ(box.text, "Stream kann nicht initialisiert werden");
        EXPECT_EQ(box.caption, "Klockwarden - Fehler beim Speichern");
        EXPECT_EQ(box.style, 0x15u);
    }
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(cursors.shapes.size(), 4u);
}

TEST(ListFileSave, FullDiskKeepsTheOldFileComplete) {
    TempDir dir;
    const std::string path = dir.File("KLOCKWRD.DAT");
    const Bytes old = EncodeEntryList(ListOf(2));
    WriteFile(path, old);

    // A file size limit stands in for a full disk: writes beyond it fail with EFBIG.
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    testing::RecordingBoxes boxes;
    testing::RecordingCursors cursors;
    const StreamStatus status = SaveEntryList(ListOf(10), path, boxes, cursors);

    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(status, kStreamWriteError);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Stream kann nicht erweitert werden");
    EXPECT_EQ(ReadFile(path), old);
}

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
