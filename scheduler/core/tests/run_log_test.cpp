#include "run_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "temp_dir.h"
#include "test_doubles.h"

namespace klw {
namespace {

using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

constexpr const char* kHeader = "Klockwarden Protokolldatei\r\n\r\n";

struct LogFixture {
    TempDir dir;
    testing::RecordingBoxes boxes;
    testing::RecordingCursors cursors;
    testing::FixedClock clock;
    testing::RecordingStarter programs;
    SchedulerState state{Platform{clock, boxes, cursors, programs}};

    explicit LogFixture(bool keepRunLog) {
        state.LogFilePath = dir.File("KLOCKWRD.LOG");
        state.ListFilePath = dir.File("KLOCKWRD.DAT");
        state.KeepRunLog = keepRunLog;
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
    WriteRunLog(off.state, DateTime(6, 5, 1996, 12, 30, 0), "x", false, false);
    EXPECT_EQ(ReadText(off.state.LogFilePath), kHeader);
    EXPECT_TRUE(off.boxes.shown.empty());

    LogFixture on(true);
    WriteRunLog(on.state, DateTime(6, 5, 1996, 12, 30, 0), "eins", false, false);
    WriteRunLog(on.state, DateTime(6, 5, 1996, 12, 31, 0), "zwei", true, true);
    EXPECT_EQ(ReadText(on.state.LogFilePath), std::string(kHeader) +
                                                  "  Mo 06.05.1996 12:30:00 P eins\r\n"
                                                  "- Mo 06.05.1996 12:31:00 N zwei\r\n");
}

TEST(RunLog, ExistingLogIsAppendedToAsItIs) {
    LogFixture f(true);
    WriteText(f.state.LogFilePath, "alter Inhalt ohne Kopf\r\n");
    WriteRunLog(f.state, DateTime(6, 5, 1996, 12, 30, 0), "neu", false, false);
    EXPECT_EQ(ReadText(f.state.LogFilePath),
              "alter Inhalt ohne Kopf\r\n  Mo 06.05.1996 12:30:00 P neu\r\n");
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
                    WriteText(f.state.LogFilePath, kHeader);
                    ::chmod(f.state.LogFilePath.c_str(), 0444);
                    break;
                case Damage::MissingDirectory:
                    f.state.LogFilePath = f.dir.File("fehlt/KLOCKWRD.LOG");
                    break;
                case Damage::Directory:
                    std::filesystem::create_directory(f.state.LogFilePath);
                    break;
            }
            WriteRunLog(f.state, DateTime(6, 5, 1996, 12, 30, 0), "Sicherung", false, false);
            SCOPED_TRACE(static_cast<int>(damage));
            if (!keep) {
                EXPECT_TRUE(f.boxes.shown.empty());
                continue;
            }
            ASSERT_EQ(f.boxes.shown.size(), 1u);
            EXPECT_EQ(f.boxes.shown[0].text,
                      "Beim Schreiben des Protokolls f\xFCr das Ereignis \"Sicherung\" in die "
                      "Datei " +
                          f.state.LogFilePath + "ist ein Fehler aufgetreten");
            EXPECT_EQ(f.boxes.shown[0].caption, "Klockwarden - Fehlerinformation");
            EXPECT_EQ(f.boxes.shown[0].style, 0x10u);
            if (damage == Damage::WriteProtected) {
                EXPECT_EQ(ReadText(f.state.LogFilePath), kHeader);
            }
        }
    }
}

}  // namespace
}  // namespace klw
