#include "file_access.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "io_count.h"
#include "list_file.h"
#include "run_log.h"
#include "temp_dir.h"
#include "test_doubles.h"

// Every rename of this test program comes here first, so a test can look at a file at the
// moment it gets its new name.
namespace {
std::function<void(const char* from)> beforeRename;
}  // namespace

extern "C" int rename(const char* from, const char* to) {
    if (beforeRename) {
        beforeRename(from);
    }
    return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

namespace klw {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(FileAccess, ReadsNoMoreThanItsLimit) {
    TempDir dir;
    const std::string path = dir.File("f");
    testing::WriteText(path, "0123456789");
    struct {
        std::size_t limit;
        std::string bytes;
    } const cases[] = {{kNoReadLimit, "0123456789"}, {4, "0123"}, {0, ""}, {10, "0123456789"}};
    for (const auto& c : cases) {
        std::uint64_t size = 0;
        const auto bytes = ReadBoundedFileBytes(path, false, c.limit, &size);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), c.bytes) << c.limit;
        EXPECT_EQ(size, 10u);
    }
}

// A gigabyte of holes behind a list of two entries: only the largest list the format can hold
// is read, and what lies beyond is counted as bytes after the last entry.
TEST(FileAccess, AHugeListFileIsReadOnlyAsFarAsAListCanReach) {
    TempDir dir;
    const std::string path = dir.File("KLOCKWRD.DAT");
    EntryList list;
    ScheduleEntry e;
    e.Description = "a";
    e.IsProgram = true;
    list.Append(e);
    list.Append(e);
    const auto bytes = EncodeEntryList(list);
    testing::WriteText(path, std::string(bytes.begin(), bytes.end()));
    constexpr std::uint64_t kSize = std::uint64_t{1} << 30;
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kSize)), 0);

    ListFileDamage damage;
    const std::uint64_t before = testing::BytesReadByThisThread();
    const EntryList loaded = LoadEntryList(path, DateTime(1, 1, 2000, 0, 0, 0), &damage);
    const std::uint64_t read = testing::BytesReadByThisThread() - before;
    EXPECT_EQ(loaded.Count(), 2);
    EXPECT_LE(read, kMaxListFileSize + 4096);
    EXPECT_EQ(damage.trailingBytes, kSize - bytes.size());
    EXPECT_EQ(kMaxListFileSize, 8u + 223u * 32767u);
}

// Saves and log lines beyond the file size limit (ulimit -f) are failures the program reports,
// as a full disk, instead of signals that end it. Run in a child with the signal's default.
TEST(FileAccess, FileSizeLimitIsReportedAsAFullDisk) {
    TempDir dir;
    const std::string list = dir.File("KLOCKWRD.DAT");
    const std::string log = dir.File("KLOCKWRD.LOG");
    testing::WriteText(log, std::string(2000, 'x'));
    for (const bool save : {true, false}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_DFL);
            struct rlimit small {};
            ::getrlimit(RLIMIT_FSIZE, &small);
            small.rlim_cur = 1000;
            ::setrlimit(RLIMIT_FSIZE, &small);
            testing::RecordingBoxes boxes;
            testing::RecordingCursors cursors;
            testing::FixedClock clock;
            testing::RecordingStarter programs;
            bool reported = false;
            if (save) {
                EntryList entries;
                for (int i = 0; i < 10; ++i) {
                    entries.Append(ScheduleEntry{});
                }
                reported = SaveEntryList(entries, list, boxes, cursors) == kStreamWriteError &&
                           boxes.shown.size() == 1 &&
                           boxes.shown[0].text == "Stream kann nicht erweitert werden";
            } else {
                WriteRunLog(log, true, DateTime(6, 5, 1996, 8, 0, 0), "tool", false, false, boxes);
                reported = boxes.shown.size() == 1 &&
                           boxes.shown[0].caption == "Klockwarden - Fehlerinformation";
            }
            ::_exit(reported ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << (save ? "save" : "log") << " ended by signal "
                                       << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << (save ? "save" : "log");
    }
}

// What saves interrupted by a kill left beside a file is removed; a save still in progress
// (its temporary file locked by the writer) and other files are not.
TEST(FileAccess, RemovesWhatInterruptedSavesLeft) {
    TempDir dir;
    const std::string path = dir.File("KLOCKWRD.DAT");
    const char* const kept[] = {"KLOCKWRD.DAT",          ".KLOCKWRD.DAT.in-use",
                                ".KLOCKWRD.DATA.a1B2c3", ".KLOCKWRD.DAT.a1B2c",
                                ".KLOCKWRD.DAT.a1B2c3d", "KLOCKWRD.DAT.a1B2c3",
                                ".KLOCKWRD.INI.a1B2c3"};
    const char* const removed[] = {".KLOCKWRD.DAT.a1B2c3", ".KLOCKWRD.DAT.XXXXXX"};
    for (const char* name : kept) {
        testing::WriteText(dir.File(name), "x");
    }
    for (const char* name : removed) {
        testing::WriteText(dir.File(name), "x");
    }
    std::rename(dir.File(".KLOCKWRD.DAT.in-use").c_str(), dir.File(".KLOCKWRD.DAT.Wr1t3r").c_str());
    const int writer = ::open(dir.File(".KLOCKWRD.DAT.Wr1t3r").c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);

    RemoveInterruptedSaves(path);
    ::close(writer);
    for (const char* name : removed) {
        EXPECT_FALSE(fs::exists(dir.File(name))) << name;
    }
    for (const char* name : kept) {
        if (std::string(name) != ".KLOCKWRD.DAT.in-use") {
            EXPECT_TRUE(fs::exists(dir.File(name))) << name;
        }
    }
    EXPECT_TRUE(fs::exists(dir.File(".KLOCKWRD.DAT.Wr1t3r")));
}

// A save's temporary file still holds its lock when it is renamed into the list file's place: a
// start-up's clean-up in between would take it.
TEST(FileAccess, ASavesTemporaryFileKeepsItsLockUntilItHasItsName) {
    TempDir dir;
    const std::string path = dir.File("KLOCKWRD.DAT");
    int renames = 0;
    bool lockedAtRename = false;
    beforeRename = [&](const char* from) {
        ++renames;
        const int fd = ::open(from, O_RDONLY | O_CLOEXEC);
        lockedAtRename = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (fd >= 0) {
            ::close(fd);
        }
    };
    EXPECT_EQ(ReplaceFile(path, "neu"), kStreamOk);
    beforeRename = nullptr;
    EXPECT_EQ(renames, 1);
    EXPECT_TRUE(lockedAtRename);
    EXPECT_EQ(testing::ReadText(path), "neu");
}

// A save's temporary file is locked from its making until it is closed, so a start-up in between
// leaves it; once its writer is gone, it is removed.
TEST(FileAccess, ASavesTemporaryFileIsLockedWhileItIsOpen) {
    TempDir dir;
    const std::string path = dir.File("KLOCKWRD.DAT");
    const SaveTemporary temporary = CreateSaveTemporary(path);
    ASSERT_GE(temporary.fd, 0);
    EXPECT_EQ(fs::path(temporary.path).parent_path(), dir.Path());
    EXPECT_EQ(fs::path(temporary.path).filename().string().substr(0, 14), ".KLOCKWRD.DAT.");
    RemoveInterruptedSaves(path);
    EXPECT_TRUE(fs::exists(temporary.path));
    ::close(temporary.fd);
    RemoveInterruptedSaves(path);
    EXPECT_FALSE(fs::exists(temporary.path));
}

}  // namespace
}  // namespace klw
