/*
 * Checks RunLogLine, RunLogErrorText and WriteRunLog by comparing whole log files and box texts
 * byte for byte. Most tests write through LogFixture, which gives each case its own directory and
 * collects the boxes instead of showing them. The failure tests first damage the path or cap the
 * file size, then look at both the boxes and what is left on disk. The full-disk test does its
 * writing in a forked child, so its result comes back as an exit status and the parent reads the
 * file afterwards.
 */
#include "run_log.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "temp_dir.h"
#include "test_doubles.h"

namespace klw {
namespace {

using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

constexpr const char* kHeader = "Klockwarden Protokolldatei\r\n\r\n";

// Members initialise in the order declared, so dir must stay above path, which is built from it.
// path stays writable because one failure case points it elsewhere before the call.
struct LogFixture {
    TempDir dir;
    testing::RecordingBoxes boxes;
    std::string path = dir.File("KLOCKWRD.LOG");
    bool keepRunLog;

    explicit LogFixture(bool keep) : keepRunLog(keep) {}
    void Write(const DateTime& moment, std::string_view text, bool isMessage, bool failed) {
        WriteRunLog(path, keepRunLog, moment, text, isMessage, failed, boxes);
    }
};

TEST(RunLog, LinesStandByCharacterPosition) {
    struct Case {
        DateTime moment;
        const char* text;
        bool isMessage;
        bool failed;
        const char* line;
    };
    // DateTime takes day, month, year. A failed run puts "-" in the first column, otherwise a
    // blank; messages give N and programs P. An empty text still keeps the blank after the letter,
    // as in the last case, and umlauts are single bytes.
    const Case cases[] = {
        {DateTime(6, 5, 1996, 12, 30, 0), "C:\\PROG\\TOOL.EXE", false, false,
         "  Mo 06.05.1996 12:30:00 P C:\\PROG\\TOOL.EXE\r\n"},
        {DateTime(5, 5, 1996, 7, 5, 0), "Kaffee!", true, true,
         "- So 05.05.1996 07:05:00 N Kaffee!\r\n"},
        {DateTime(29, 2, 2028, 0, 0, 0), "gr\xFC\xDF", true, false,
         "  Di 29.02.2028 00:00:00 N gr\xFC\xDF\r\n"},
        {DateTime(1, 3, 2029, 23, 59, 0), "", false, true, "- Do 01.03.2029 23:59:00 P \r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunLogLine(c.moment, c.text, c.isMessage, c.failed), c.line) << c.line;
    }
}

TEST(RunLog, HeaderComesAtTheFirstCallEvenWithLoggingOff) {
    LogFixture off(false);
    off.Write(DateTime(6, 5, 1996, 12, 30, 0), "x", false, false);
    EXPECT_EQ(ReadText(off.path), kHeader);
    EXPECT_TRUE(off.boxes.shown.empty());

    LogFixture on(true);
    on.Write(DateTime(6, 5, 1996, 12, 30, 0), "eins", false, false);
    // The file is no longer empty here, so this call adds its line without a second header.
    on.Write(DateTime(6, 5, 1996, 12, 31, 0), "zwei", true, true);
    EXPECT_EQ(ReadText(on.path), std::string(kHeader) +
                                     "  Mo 06.05.1996 12:30:00 P eins\r\n"
                                     "- Mo 06.05.1996 12:31:00 N zwei\r\n");
}

TEST(RunLog, ExistingLogIsAppendedToAsItIs) {
    LogFixture f(true);
    WriteText(f.path, "alter Inhalt ohne Kopf\r\n");
    f.Write(DateTime(6, 5, 1996, 12, 30, 0), "neu", false, false);
    EXPECT_EQ(ReadText(f.path), "alter Inhalt ohne Kopf\r\n  Mo 06.05.1996 12:30:00 P neu\r\n");
}

TEST(RunLog, FailureBoxJoinsItsTextWithoutBlankBeforeIst) {
    EXPECT_EQ(RunLogErrorText("Hallo Welt", "/home/u/KLOCKWRD.LOG"),
              "Beim Schreiben des Protokolls f\xFCr das Ereignis \"Hallo Welt\" in die Datei "
              "/home/u/KLOCKWRD.LOGist ein Fehler aufgetreten");
}

// Each way the append can fail gives the one box; with logging off nothing is reported.
TEST(RunLog, FailedAppendIsReportedOnlyWithLoggingOn) {
    enum class Damage { WriteProtected, MissingDirectory, Directory };
    for (const Damage damage :
         {Damage::WriteProtected, Damage::MissingDirectory, Damage::Directory}) {
        for (const bool keep : {true, false}) {
            LogFixture f(keep);
            switch (damage) {
                case Damage::WriteProtected:
                    // The text has to go in before the mode changes. Mode 0444 stops an ordinary
                    // user from opening the file for writing, but not root.
                    WriteText(f.path, kHeader);
                    ::chmod(f.path.c_str(), 0444);
                    break;
                case Damage::MissingDirectory:
                    f.path = f.dir.File("fehlt/KLOCKWRD.LOG");
                    break;
                case Damage::Directory:
                    std::filesystem::create_directory(f.path);
                    break;
            }
            f.Write(DateTime(6, 5, 1996, 12, 30, 0), "Sicherung", false, false);
            SCOPED_TRACE(static_cast<int>(damage));
            if (!keep) {
                EXPECT_TRUE(f.boxes.shown.empty());
                continue;
            }
            // Ends the test here if no box came, as the lines below index shown[0].
            ASSERT_EQ(f.boxes.shown.size(), 1u);
            EXPECT_EQ(f.boxes.shown[0].text,
                      "Beim Schreiben des Protokolls f\xFCr das Ereignis \"Sicherung\" in die "
                      "Datei " +
                          f.path + "ist ein Fehler aufgetreten");
            EXPECT_EQ(f.boxes.shown[0].caption, "Klockwarden - Fehlerinformation");
            EXPECT_EQ(f.boxes.shown[0].style, 0x10u);
            if (damage == Damage::WriteProtected) {
                EXPECT_EQ(ReadText(f.path), kHeader);
            }
        }
    }
}

// On a full disk (here the file size limit, which fails a write the same way) a header or a
// line is written whole or not at all; the header comes as soon as the file is empty, and the
// next line stands on its own.
TEST(RunLog, FullDiskLeavesNoPartOfAHeaderOrLine) {
    // The header is 30 bytes, so 10 bytes of room cut it short. With 51 bytes, 21 remain after the
    // header, too few for the 38-byte line.
    struct Case {
        const char* what;
        std::string before;  // the log before, or "-" for none
        rlim_t room;         // bytes the disk takes
    } const cases[] = {
        {"no log yet", "-", 10},
        {"an empty log", "", 10},
        {"a line in part", kHeader, 31 + 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogFixture f(true);
        if (c.before != "-") {
            WriteText(f.path, c.before);
        }
        // The limit holds for the whole process, so only the child gets it. A write beyond it also
        // raises SIGXFSZ, which by default kills the process; the parent would then see -1 instead
        // of an exit code.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            struct rlimit limit {};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            const rlim_t unlimited = limit.rlim_cur;
            // Only the soft limit is lowered. The hard one stays, so the child may raise the soft
            // limit again without privileges.
            limit.rlim_cur = c.room;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            f.Write(DateTime(24, 12, 2026, 10, 0, 0), "/bin/echo", false, false);
            const bool reported = f.boxes.shown.size() == 1;
            limit.rlim_cur = unlimited;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // With room again this write must succeed and add no box, so the count stays at 1.
            f.Write(DateTime(24, 12, 2026, 10, 2, 0), "/bin/echo", false, false);
            ::_exit(reported && f.boxes.shown.size() == 1 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << "one box, for the full disk";
        // All three starts end alike: one header and the 10:02 line, with nothing of the failed
        // 10:00 line.
        EXPECT_EQ(ReadText(f.path),
                  std::string(kHeader) + "  Do 24.12.2026 10:02:00 P /bin/echo\r\n");
    }
}

}  // namespace
}  // namespace klw
