#include "list_file_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "dispatcher_fixture.h"
#include "io_count.h"
#include "list_file.h"
#include "list_save.h"
#include "temp_dir.h"

// Every fdatasync of this test program comes here first, so a test can see which file was
// synced and when.
namespace {
std::function<void(int fd)> beforeDataSync;
}  // namespace

extern "C" int fdatasync(int fd) {
    if (beforeDataSync) {
        beforeDataSync(fd);
    }
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

namespace klw {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::CatchUp;
using testing::Kind;
using testing::MakeEntry;
using testing::TempDir;

using testing::ReadBytes;
using testing::WriteBytes;

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

EntryList ListOf(int count) {
    EntryList list;
    for (int i = 0; i < count; ++i) {
        list.Append(MakeEntry("/usr/bin/true " + std::to_string(i), Kind::Program, CatchUp::Last,
                              kMinutes, 5, DateTime(6, 5, 1996, 12, 30, 0)));
    }
    return list;
}

// What a run does to its entry.
void RunEntry(EntryList& list, int index) {
    ScheduleEntry& e = list.At(index);
    e.LastRun = e.NextRun;
    e.Advance();
}

// A run in a full list writes its record and a journal record, not the 3.6 MB of the list; the
// file stays what the whole list's bytes are.
TEST(ListFileWriter, ARunsSaveWritesItsRecordNotTheList) {
    TempDir dir;
    const std::string path = dir.File("KLOCKWRD.DAT");
    EntryList list = ListOf(EntryList::kMaxCapacity);
    ListFileWriter writer;
    ASSERT_EQ(writer.Write(path, list), kStreamOk);
    const ino_t inode = InodeOf(path);

    RunEntry(list, 8000);
    const std::uint64_t before = testing::BytesWrittenByThisThread();
    ASSERT_EQ(writer.Write(path, list), kStreamOk);
    const std::uint64_t written = testing::BytesWrittenByThisThread() - before;
    EXPECT_LT(written, 1024u);
    EXPECT_EQ(InodeOf(path), inode) << "written in place";
    EXPECT_EQ(ReadBytes(path), EncodeEntryList(list));
    EXPECT_EQ(fs::file_size(ListJournalPath(path)), 261u) << "one journal record";

    writer.Finish();
    EXPECT_FALSE(fs::exists(ListJournalPath(path)));
    EXPECT_EQ(ReadBytes(path), EncodeEntryList(list));
}

// What is more than a run (an entry added, changed, taken out; the file changed or replaced by
// another program, or kept under a second name) replaces the file whole.
TEST(ListFileWriter, EverythingElseReplacesTheWholeFile) {
    struct Case {
        const char* what;
        std::function<void(EntryList&, const std::string& path)> change;
    } const cases[] = {
        {"a command changed", [](EntryList& l, const std::string&) { l.At(2).Command = "neu"; }},
        {"an entry added", [](EntryList& l, const std::string&) { l.Append(l.At(0)); }},
        {"an entry out",
         [](EntryList& l, const std::string&) { l.RemoveByDescription(l.At(1).Description); }},
        {"replaced by another program",
         [](EntryList& l, const std::string& path) {
             RunEntry(l, 1);
             WriteBytes(path + ".neu", EncodeEntryList(ListOf(2)));
             fs::rename(path + ".neu", path);
         }},
        {"written in place by another program",
         [](EntryList& l, const std::string& path) {
             RunEntry(l, 1);
             std::fstream(path, std::ios::in | std::ios::out | std::ios::binary).seekp(20).put('x');
         }},
        {"a second name (a damaged file kept)",
         [](EntryList& l, const std::string& path) {
             RunEntry(l, 1);
             fs::create_hard_link(path, path + ".defekt");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.File("KLOCKWRD.DAT");
        EntryList list = ListOf(3);
        ListFileWriter writer;
        ASSERT_EQ(writer.Write(path, list), kStreamOk);
        const Bytes first = ReadBytes(path);
        c.change(list, path);
        const ino_t inode = InodeOf(path);
        ASSERT_EQ(writer.Write(path, list), kStreamOk);
        EXPECT_NE(InodeOf(path), inode);
        EXPECT_EQ(ReadBytes(path), EncodeEntryList(list));
        if (fs::exists(path + ".defekt")) {
            EXPECT_EQ(ReadBytes(path + ".defekt"), first) << "the kept copy keeps its bytes";
        }
    }
}

// A list copied or moved over the saved one is looked at whole at the next save, whatever the
// other list's own saves said of it.
TEST(ListFileWriter, AListAssignedOverTheSavedOneIsWrittenWhole) {
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "moved" : "copied");
        TempDir dir;
        const std::string path = dir.File("KLOCKWRD.DAT");
        EntryList list = ListOf(3);
        EntryList other = list;
        RunEntry(other, 1);
        other.SavedNow();  // as if saved elsewhere: nothing touched since
        ListFileWriter writer;
        ASSERT_EQ(writer.Write(path, list), kStreamOk);
        list.SavedNow();
        const Bytes expected = EncodeEntryList(other);
        if (move) {
            list = std::move(other);
        } else {
            list = other;
        }
        ASSERT_EQ(writer.Write(path, list), kStreamOk);
        EXPECT_EQ(ReadBytes(path), expected);
    }
}

// A replacement after runs written in place first syncs the list file that holds them, while it
// still has its name: should the new name not survive a crash, the old file has every saved run
// (the journal, which named it, is emptied by the replacement).
TEST(ListFileWriter, RunsWrittenInPlaceReachTheDiskBeforeTheFileIsReplaced) {
    TempDir dir;
    const std::string path = dir.File("KLOCKWRD.DAT");
    EntryList list = ListOf(3);
    ListFileWriter writer;
    ASSERT_EQ(writer.Write(path, list), kStreamOk);
    RunEntry(list, 1);
    ASSERT_EQ(writer.Write(path, list), kStreamOk);
    const ino_t inPlace = InodeOf(path);

    bool syncedUnderItsName = false;
    beforeDataSync = [&](int fd) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_ino == inPlace && InodeOf(path) == inPlace) {
            syncedUnderItsName = true;
        }
    };
    list.At(2).Command = "neu";
    const StreamStatus status = writer.Write(path, list);
    beforeDataSync = nullptr;
    ASSERT_EQ(status, kStreamOk);
    EXPECT_NE(InodeOf(path), inPlace) << "replaced";
    EXPECT_TRUE(syncedUnderItsName);
    EXPECT_EQ(ReadBytes(path), EncodeEntryList(list));
}

// A crash after a run's save: its journal record reached the disk, the record in the list file
// did not, or only in part. The next start writes it in, so the run is not made again. Journal
// records of another file, and one a crash cut off, are passed over.
TEST(ListFileWriter, RecoveryWritesWhatTheJournalHoldsIntoTheFile) {
    TempDir dir;
    const std::string path = dir.File("KLOCKWRD.DAT");
    EntryList list = ListOf(3);
    Bytes saved;
    {
        ListFileWriter writer;
        ASSERT_EQ(writer.Write(path, list), kStreamOk);
        const Bytes before = ReadBytes(path);
        RunEntry(list, 0);
        RunEntry(list, 2);
        ASSERT_EQ(writer.Write(path, list), kStreamOk);
        saved = ReadBytes(path);
        // As the disk has it after the crash: record 0 never written, record 2 half.
        Bytes onDisk = saved;
        const std::size_t r0 = 8 + 195, r2 = 8 + 2 * 223 + 195;
        std::copy_n(before.begin() + r0, 28, onDisk.begin() + r0);
        std::copy_n(before.begin() + r2, 14, onDisk.begin() + r2);
        WriteBytes(path, onDisk);
    }  // ends without Finish, as a crash does
    const Bytes journal = ReadBytes(ListJournalPath(path));
    ASSERT_EQ(journal.size(), 2 * 261u);
    // Then a record of a file with another inode (another day in its NextRun), and one a
    // crash cut off.
    Bytes other(journal.begin(), journal.begin() + 261);
    other[12] ^= 0x01;            // the inode's lowest byte
    other[30 + 209 + 2] ^= 0x01;  // NextRun's day
    const std::uint64_t sum = CheckSum(other.data(), 253);
    for (int i = 0; i < 8; ++i) {
        other[253 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sum >> (8 * i));
    }
    Bytes damaged = journal;
    damaged.insert(damaged.end(), other.begin(), other.end());
    damaged.insert(damaged.end(), journal.begin(), journal.begin() + 100);
    WriteBytes(ListJournalPath(path), damaged);

    RecoverListFile(path);
    EXPECT_EQ(ReadBytes(path), saved);
    EXPECT_FALSE(fs::exists(ListJournalPath(path)));
    RecoverListFile(path);  // nothing to do
    EXPECT_EQ(ReadBytes(path), saved);
}

// A run counts as saved once its save has returned. The process is killed at any moment of a
// stream of saves; afterwards the list file is always a whole list that holds every run whose
// save returned, and at most the one run whose save was under way besides.
TEST(ListFileWriter, AKillAtAnyMomentKeepsEverySavedRun) {
    constexpr int kEntries = 40;
    for (int attempt = 0; attempt < 12; ++attempt) {
        SCOPED_TRACE(attempt);
        TempDir dir;
        const std::string path = dir.File("KLOCKWRD.DAT");
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            EntryList list = ListOf(kEntries);
            ListFileWriter writer;
            for (std::uint32_t run = 0;; ++run) {
                if (run > 0) {
                    RunEntry(list, static_cast<int>((run - 1) % kEntries));
                }
                // Now and then more than a run, which replaces the file.
                if (run % 97 == 96) {
                    list.At(0).Command = "Befehl " + std::to_string(run);
                }
                if (writer.Write(path, list) != kStreamOk ||
                    ::write(pipeFds[1], &run, sizeof run) != sizeof run) {
                    ::_exit(1);
                }
            }
        }
        ::close(pipeFds[1]);
        // The first save has returned; then the kill comes at some moment of the saves after it.
        std::uint32_t run = 0, last = 0;
        ASSERT_EQ(::read(pipeFds[0], &last, sizeof last), static_cast<ssize_t>(sizeof last));
        ::usleep(static_cast<useconds_t>(1000 + attempt * 7919));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        while (::read(pipeFds[0], &run, sizeof run) == sizeof run) {
            last = run;
        }
        ::close(pipeFds[0]);

        RecoverListFile(path);
        StreamStatus status = kStreamOk;
        ListFileDamage damage;
        const EntryList read = DecodeEntryList(ReadBytes(path), &status, &damage);
        EXPECT_EQ(status, kStreamOk);
        EXPECT_FALSE(damage.Any());
        ASSERT_EQ(read.Count(), kEntries);
        // Runs of each entry: after save n, entry i has had (n - 1 - i) / kEntries + 1 of them.
        const auto runsAfter = [](std::uint32_t save, int i) {
            return save == 0 || save - 1 < static_cast<std::uint32_t>(i)
                       ? 0
                       : static_cast<int>((save - 1 - static_cast<std::uint32_t>(i)) / kEntries) +
                             1;
        };
        for (int i = 0; i < kEntries; ++i) {
            DateTime next(6, 5, 1996, 12, 30, 0);
            int runs = 0;
            while (Compare(next, read.At(i).NextRun) < 0 && runs <= runsAfter(last + 1, i)) {
                next.AddMinutes(5);
                ++runs;
            }
            EXPECT_EQ(next, read.At(i).NextRun) << i;
            EXPECT_GE(runs, runsAfter(last, i)) << "entry " << i << " lost a saved run";
            EXPECT_LE(runs, runsAfter(last + 1, i)) << "entry " << i;
        }
    }
}

// The scheduler's save: an entry open in the editor is written at the end of the list, as the
// editor will put it back; a data directory deleted meanwhile is made again.
TEST(ListSave, WritesTheEntryBeingEditedAndMakesAMissingDirectory) {
    testing::DispatchFixture f;
    f.state.ListFilePath = f.dir.File("daten/KLOCKWRD.DAT");
    for (int i = 0; i < 20; ++i) {
        f.state.Entries.Append(MakeEntry("e" + std::to_string(i), Kind::Program, CatchUp::Last,
                                         kDays, 1, DateTime(6, 5, 1996, 8, 0, 0)));
    }
    ASSERT_EQ(SaveEntryList(f.state, f.boxes), kStreamOk);
    fs::remove_all(f.dir.File("daten"));
    std::optional<ScheduleEntry> edited = f.state.Entries.RemoveByDescription("e3");
    f.state.EntryBeingEdited = edited;
    ASSERT_EQ(SaveEntryList(f.state, f.boxes), kStreamOk);
    EXPECT_TRUE(f.boxes.shown.empty());
    EXPECT_EQ((fs::status(f.dir.File("daten")).permissions() & fs::perms::all),
              fs::perms::owner_all);
    EntryList expected = f.state.Entries;
    expected.Append(*edited);
    EXPECT_EQ(ReadBytes(f.state.ListFilePath), EncodeEntryList(expected));
    EXPECT_EQ(expected.Capacity(), 20);
    EXPECT_FALSE(f.state.UnsavedChanges);
}

}  // namespace
}  // namespace klw
