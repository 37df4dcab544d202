/*
 * Splits command lines and starts real programs, judging a start by its return code and by the
 * files the program leaves. Start gives 32 or more on success and a smaller code on failure.
 * Because a started program runs on by itself, the tests wait for its files with AppearsSoon, and
 * NoChildLeft checks that the starter has left no process to collect. The last test puts the real
 * starter behind the dispatcher and compares log and message boxes.
 */
#include "program_start.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "dispatcher_fixture.h"
#include "due_run_dispatcher.h"

namespace klw {
namespace {

using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

// Waits for a started program's effect; a program that never shows one fails the test.
bool AppearsSoon(const std::string& path) {
    // At most 1000 looks with 10 ms between them, so about ten seconds before giving up.
    for (int i = 0; i < 1000; ++i) {
        if (std::filesystem::exists(path)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool NoChildLeft() {
    // ECHILD means no children at all. A running child would give 0 and a finished, uncollected
    // one its number, and both count as left over.
    return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

// Files of the kinds a command line can name.
struct Programs {
    TempDir dir;
    std::string plain = dir.File("notiz.txt");  // not executable
    std::string garbage = dir.File("kaputt");   // executable, but not a program
    std::string orphan = dir.File("skript");    // its interpreter is missing
    Programs() {
        WriteText(plain, "nur Text\n");
        // Three control bytes and 14 characters; with neither an ELF header nor "#!", the kernel
        // refuses to run it.
        WriteText(garbage, std::string("\x01\x02\x03 kein Programm", 17));
        ::chmod(garbage.c_str(), 0755);
        // The kernel reports a missing interpreter as ENOENT, the same as a missing file, yet the
        // test wants 11 here and not 2.
        WriteText(orphan, "#!/kein/solcher/interpreter\n");
        ::chmod(orphan.c_str(), 0755);
    }
};

TEST(SplitCommandLine, BlanksSeparateAndQuotesGroup) {
    using Words = std::vector<std::string>;
    struct Case {
        const char* line;
        Words words;
    };
    // Quotes group without ending a word, so x"y z"w is one word, and "" alone makes an empty one.
    // An open quote runs to the end of the line. Single quotes are plain characters: 'c d' falls
    // into two words.
    const Case cases[] = {
        {"prog", {"prog"}},
        {"  prog  a\tb  ", {"prog", "a", "b"}},
        {"\"/opt/Mein Programm/run\" \"eins zwei\" drei",
         {"/opt/Mein Programm/run", "eins zwei", "drei"}},
        {"x\"y z\"w", {"xy zw"}},
        {"prog \"\" ende", {"prog", "", "ende"}},
        {"prog \"offen bis", {"prog", "offen bis"}},
        {"a;b $HOME 'c d'", {"a;b", "$HOME", "'c", "d'"}},
        {"   ", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line;
    }
}

TEST(LinuxProgramStarter, FailuresGiveTheirCodes) {
    Programs p;
    struct Case {
        std::string command;
        unsigned code;
    };
    // 2 stands for a program not found, by path or by bare name, and for an empty command; 3 for a
    // path whose directory is missing or is a file; 11 for something that is there but cannot be
    // run.
    const Case cases[] = {
        {p.dir.File("fehlt"), 2},
        {"klw-kein-solches-programm --hilfe", 2},
        {"", 2},
        {p.dir.File("kein/verzeichnis/prog"), 3},
        {p.plain + "/prog", 3},
        {p.plain, 11},
        {p.garbage + " arg", 11},
        {p.orphan, 11},
        {p.dir.File(""), 11},
    };
    LinuxProgramStarter starter;
    for (const Case& c : cases) {
        EXPECT_EQ(starter.Start(c.command, kShowNormal), c.code) << c.command;
        EXPECT_TRUE(NoChildLeft()) << c.command;
    }
}

// The words reach the program as they are, without a shell: ";" and "$" mean nothing. Code
// page 1252 letters are taken to UTF-8 file names.
TEST(LinuxProgramStarter, StartsTheProgramWithItsWordsAndNoShell) {
    TempDir dir;
    LinuxProgramStarter starter;
    const std::string command = "touch \"" + dir.File("mit blank") + "\" " + dir.File("a;touch") +
                                " " + dir.File("$HOME") + " " + dir.File("gr\xFC\xDF");
    EXPECT_GE(starter.Start(command, kShowMinNoActive), 32u);
    for (const char* name : {"mit blank", "a;touch", "$HOME", "gr\xC3\xBC\xC3\x9F"}) {
        EXPECT_TRUE(AppearsSoon(dir.File(name))) << name;
    }
    // A shell would have ended the command at ";" and left a file named "a".
    EXPECT_FALSE(std::filesystem::exists(dir.File("a")));
    EXPECT_TRUE(NoChildLeft());
}

// The program has a session of its own, is no child of the scheduler's, and has /dev/null as
// its standard input.
TEST(LinuxProgramStarter, ProgramRunsDetached) {
    TempDir dir;
    const std::string out = dir.File("stand");
    // The script writes to a .tmp file and renames it, so AppearsSoon cannot catch a half-written
    // result. It quotes with ' because the whole script sits between double quotes on the command
    // line. Fields 4 and 6 of stat are parent and session.
    const std::string script = "readlink /proc/$$/fd/0 /proc/$$/fd/2 > " + out +
                               ".tmp; cut -d' ' -f4,6 /proc/$$/stat >> " + out + ".tmp; mv " + out +
                               ".tmp " + out;
    LinuxProgramStarter starter;
    ASSERT_GE(starter.Start("/bin/sh -c \"" + script + "\"", kShowNormal), 32u);
    ASSERT_TRUE(AppearsSoon(out));
    const std::string text = ReadText(out);
    // Two lines of ten characters each, so the numbers start at 20.
    ASSERT_EQ(text.substr(0, 20), "/dev/null\n/dev/null\n");
    long parent = 0;
    long session = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + 20, "%ld %ld", &parent, &session), 2) << text;
    EXPECT_NE(parent, static_cast<long>(::getpid()));
    EXPECT_NE(session, static_cast<long>(::getsid(0)));
    EXPECT_TRUE(NoChildLeft());
}

// The dispatcher with real programs: the log line and the execution-error box for each.
TEST(LinuxProgramStarter, DispatcherLogsAndReportsRealStarts) {
    Programs p;
    struct Case {
        std::string command;
        bool failed;
        std::string boxText;  // after "Befehl: <command>\r\r"
    };
    const std::string made = p.dir.File("gemacht");
    const Case cases[] = {
        {"touch " + made, false, ""},
        {p.dir.File("fehlt.exe"), true, "Datei nicht gefunden."},
        {p.dir.File("fehlt/prog"), true, "Pfad nicht gefunden."},
        {p.plain, true,
         "Ung\xFCltige .EXE-Datei (Keine Windows-.EXE- Datei oder Fehler  im .EXE- "
         "Darstellungsformat)."},
    };
    for (const Case& c : cases) {
        testing::DispatchFixture f;
        LinuxProgramStarter starter;
        // A state of its own brings in the real starter; clock, boxes, cursors and file paths are
        // the fixture's.
        SchedulerState state{Platform{f.clock, f.boxes, f.cursors, starter}};
        state.ListFilePath = f.state.ListFilePath;
        state.LogFilePath = f.state.LogFilePath;
        state.Settings.KeepRunLog = 1;
        state.Entries.Append(testing::MakeEntry(c.command, testing::Kind::Program,
                                                testing::CatchUp::Last, kDays, 1,
                                                DateTime(6, 5, 1996, 12, 30, 0)));
        // The reading is the very minute of the entry's first run, which makes it due.
        RunDueEntries(state, LocalMoment{DateTime(6, 5, 1996, 12, 30, 0), 1, 0});

        SCOPED_TRACE(c.command);
        EXPECT_EQ(f.LogLines(),
                  std::vector<std::string>{(c.failed ? "- " : "  ") +
                                           std::string("Mo 06.05.1996 12:30:00 P ") + c.command});
        if (c.failed) {
            ASSERT_EQ(f.boxes.shown.size(), 1u);
            EXPECT_EQ(f.boxes.shown[0].text, "Befehl: " + c.command + "\r\r" + c.boxText);
            EXPECT_EQ(f.boxes.shown[0].caption, "Klockwarden - Ausf\xFChrungsfehler");
        } else {
            EXPECT_TRUE(f.boxes.shown.empty());
            EXPECT_TRUE(AppearsSoon(made));
        }
        EXPECT_EQ(f.Saves(), 1);
    }
}

}  // namespace
}  // namespace klw
