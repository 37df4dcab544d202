#include "due_run_dispatcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "dispatcher_fixture.h"
#include "file_access.h"
#include "list_file.h"

namespace klw {
namespace {

using testing::CatchUp;
using testing::DispatchFixture;
using testing::Kind;
using testing::MakeEntry;

constexpr int kMonday = 1;

EntryList SavedList(const std::string& path) {
    return DecodeEntryList(ReadBoundedFileBytes(path, false).value_or(std::vector<std::uint8_t>{}));
}

TEST(ExecutionErrorBox, TextForEveryFailureCode) {
    struct Case {
        unsigned code;
        const char* text;
    };
    const Case cases[] = {
        {0, "Zu wenig freier Speicher."},
        {2, "Datei nicht gefunden."},
        {3, "Pfad nicht gefunden."},
        {5, "Versuch, eine Task dynamisch einzubinden."},
        {6, "Bibliothek erfordert getrennte Datensegmente f\xFCr jede Task."},
        {10, "Falsche Windows-Version."},
        {11,
         "Ung\xFCltige .EXE-Datei (Keine Windows-.EXE- Datei oder Fehler  im .EXE- "
         "Darstellungsformat)."},
        {12, "OS/2-Anwendung."},
        {13, "DOS 4.0-Anwendung."},
        {14, "Unbekannter .EXE-Typ."},
        {15,
         "Versuch, im Protected Mode (Standardmodus oder erweiterter 386-Modus) eine f\xFCr "
         "fr\xFChere Windows-Versionen erstellte .EXE-Datei zu laden"},
        {1, "Der Fehler mit der Nummer 1 ist nicht identifizierbar"},
        {4, "Der Fehler mit der Nummer 4 ist nicht identifizierbar"},
        {31, "Der Fehler mit der Nummer 31 ist nicht identifizierbar"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExecutionErrorText("C:\\X.EXE /a", c.code),
                  std::string("Befehl: C:\\X.EXE /a\r\r") + c.text)
            << c.code;
    }
}

TEST(Dispatcher, EntryRunsAtTheFirstTickOfItsMinuteOnly) {
    for (const bool asIcon : {false, true}) {
        DispatchFixture f;
        ScheduleEntry e = MakeEntry("tool /x", Kind::Program, CatchUp::Last, kDays, 1,
                                    DateTime(6, 5, 1996, 12, 30, 0));
        e.AsIcon = asIcon;
        f.state.Entries.Append(e);

        f.Tick(kMonday, DateTime(6, 5, 1996, 12, 29, 0));
        EXPECT_TRUE(f.programs.calls.empty());
        for (int second = 0; second < 3; ++second) {
            f.Tick(kMonday, DateTime(6, 5, 1996, 12, 30, 0));
        }
        ASSERT_EQ(f.programs.calls.size(), 1u);
        EXPECT_EQ(f.programs.calls[0].commandLine, "tool /x");
        EXPECT_EQ(f.programs.calls[0].showMode, asIcon ? 7 : 1);
        EXPECT_EQ(f.LogLines(), std::vector<std::string>{"  Mo 06.05.1996 12:30:00 P tool /x"});
        EXPECT_EQ(f.Saves(), 1);
        EXPECT_TRUE(f.boxes.shown.empty());

        const EntryList saved = SavedList(f.state.ListFilePath);
        ASSERT_EQ(saved.Count(), 1);
        EXPECT_EQ(saved.At(0).LastRun, DateTime(6, 5, 1996, 12, 30, 0));
        EXPECT_EQ(saved.At(0).NextRun, DateTime(7, 5, 1996, 12, 30, 0));
    }
}

// A daily 08:00 entry three days behind, the scheduler started at 10:00 on Monday; the ticks of
// that minute are given. With today's weekday flag off every run is dropped.
TEST(Dispatcher, CatchUpModesAfterMissedDays) {
    struct Case {
        CatchUp mode;
        bool mondayOn;
        int runs;
    };
    const Case cases[] = {
        {CatchUp::All, true, 4},  {CatchUp::Last, true, 1},  {CatchUp::None, true, 0},
        {CatchUp::All, false, 0}, {CatchUp::Last, false, 0}, {CatchUp::None, false, 0},
    };
    const DateTime start(6, 5, 1996, 10, 0, 0);
    for (const Case& c : cases) {
        DispatchFixture f;
        EntryList list;
        ScheduleEntry e =
            MakeEntry("tool", Kind::Program, c.mode, kDays, 1, DateTime(3, 5, 1996, 8, 0, 0));
        e.Weekdays[kMo] = c.mondayOn;
        list.Append(e);
        SaveEntryList(list, f.state.ListFilePath, f.boxes, f.cursors);
        f.cursors.shapes.clear();
        f.state.Entries = LoadEntryList(f.state.ListFilePath, start);

        for (int second = 0; second < 6; ++second) {
            f.Tick(kMonday, start);
        }
        SCOPED_TRACE(static_cast<int>(c.mode) * 2 + c.mondayOn);
        EXPECT_EQ(f.programs.calls.size(), static_cast<std::size_t>(c.runs));
        EXPECT_EQ(f.LogLines(), std::vector<std::string>(static_cast<std::size_t>(c.runs),
                                                         "  Mo 06.05.1996 10:00:00 P tool"));
        EXPECT_EQ(f.Saves(), c.runs);
        EXPECT_EQ(f.state.Entries.At(0).NextRun, DateTime(7, 5, 1996, 8, 0, 0));
        EXPECT_EQ(f.state.Entries.At(0).LastRun, c.runs > 0 ? start : DateTime());
    }
}

TEST(Dispatcher, WeekdayFilterDropsTheRunButMovesTheSchedule) {
    DispatchFixture f;
    ScheduleEntry once =
        MakeEntry("einmal", Kind::Program, CatchUp::Last, kOnce, 1, DateTime(6, 5, 1996, 9, 0, 0));
    once.Weekdays[kMo] = false;
    ScheduleEntry never =
        MakeEntry("nie", Kind::Message, CatchUp::All, kHours, 2, DateTime(6, 5, 1996, 9, 0, 0));
    never.Weekdays.fill(false);
    f.state.Entries.Append(once);
    f.state.Entries.Append(never);

    f.Tick(kMonday, DateTime(6, 5, 1996, 9, 0, 0));
    f.Tick(kMonday, DateTime(6, 5, 1996, 11, 0, 0));
    EXPECT_TRUE(f.state.Entries.At(0).NextRun.IsZero());
    EXPECT_EQ(f.state.Entries.At(1).NextRun, DateTime(6, 5, 1996, 13, 0, 0));
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(f.state.Entries.At(i).LastRun.IsZero());
    }
    EXPECT_TRUE(f.programs.calls.empty());
    EXPECT_TRUE(f.boxes.shown.empty());
    EXPECT_EQ(f.Saves(), 0);
    EXPECT_FALSE(FileExists(f.state.LogFilePath));
}

// Entries that are not to run stay exactly as they are, tick after tick. The last ones come only
// from damaged or hand-made list files: a step that cannot move the next run on would make them
// due at every tick.
TEST(Dispatcher, PassesOverEntriesThatAreNotToRun) {
    const DateTime due(6, 5, 1996, 9, 0, 0);
    const DateTime past(6, 5, 1966, 9, 0, 0);
    ScheduleEntry ranOnce = MakeEntry("ran", Kind::Program, CatchUp::All, kOnce, 1, DateTime());
    ranOnce.LastRun = due;
    const ScheduleEntry entries[] = {
        ranOnce,
        MakeEntry("neither", Kind::Neither, CatchUp::All, kDays, 1, due),
        MakeEntry("later", Kind::Message, CatchUp::All, kMinutes, 1, DateTime(6, 5, 1996, 9, 1, 0)),
        MakeEntry("count 0", Kind::Program, CatchUp::Last, kMinutes, 0, past),
        MakeEntry("count -5", Kind::Program, CatchUp::All, kDays, -5, past),
        MakeEntry("unit 6", Kind::Message, CatchUp::Last, 6, 1, past),
        MakeEntry("unit -1", Kind::Program, CatchUp::None, -1, 3, past),
        MakeEntry("years -1", Kind::Program, CatchUp::Last, kYears, -1, past),
        MakeEntry("months 0", Kind::Program, CatchUp::Last, kMonths, 0, past),
    };
    for (const ScheduleEntry& entry : entries) {
        DispatchFixture f;
        f.state.Entries.Append(entry);
        for (int second = 0; second < 3; ++second) {
            f.Tick(kMonday, due);
        }
        SCOPED_TRACE(entry.Description);
        EXPECT_EQ(f.state.Entries.At(0), entry);
        EXPECT_TRUE(f.programs.calls.empty());
        EXPECT_TRUE(f.boxes.shown.empty());
        EXPECT_FALSE(FileExists(f.state.ListFilePath));
    }
}

// A first run on a day its month does not have, "keine", months behind with a one-minute step:
// after the start it waits for the next minute instead of running at every tick.
TEST(Dispatcher, ImpossibleFirstDateWithoutCatchUpWaitsForItsNextRun) {
    DispatchFixture f;
    EntryList list;
    list.Append(MakeEntry("minute", Kind::Program, CatchUp::None, kMinutes, 1,
                          DateTime(31, 4, 2026, 8, 0, 0)));
    SaveEntryList(list, f.state.ListFilePath, f.boxes, f.cursors);
    f.state.Entries = LoadEntryList(f.state.ListFilePath, DateTime(22, 12, 2026, 12, 30, 15));
    for (int second = 15; second < 23; ++second) {
        f.Tick(2, DateTime(22, 12, 2026, 12, 30, 0));
    }
    EXPECT_TRUE(f.programs.calls.empty());
    EXPECT_EQ(f.state.Entries.At(0).NextRun, DateTime(22, 12, 2026, 12, 31, 0));
    f.Tick(2, DateTime(22, 12, 2026, 12, 31, 0));
    EXPECT_EQ(f.programs.calls.size(), 1u);
}

// Gaps far longer than the editor's steps collapse in one run, whatever the unit.
TEST(Dispatcher, CatchUpLastCollapsesLongGaps) {
    struct Case {
        int unit;
        int count;
        DateTime next;
        DateTime after;
    };
    const DateTime now(6, 5, 1996, 10, 0, 0);
    const Case cases[] = {
        {kMinutes, 1, DateTime(1, 1, 1966, 0, 0, 0), DateTime(6, 5, 1996, 10, 1, 0)},
        {kMinutes, 999, DateTime(1, 1, 1901, 0, 0, 0), DateTime(6, 5, 1996, 20, 42, 0)},
        {kHours, 7, DateTime(1, 1, 1966, 3, 0, 0), DateTime(6, 5, 1996, 11, 0, 0)},
        {kMonths, 1, DateTime(31, 1, 1966, 8, 0, 0), DateTime(3, 6, 1996, 8, 0, 0)},
        {kYears, 1, DateTime(29, 2, 1904, 8, 0, 0), DateTime(29, 2, 1997, 8, 0, 0)},
    };
    for (const Case& c : cases) {
        DispatchFixture f;
        f.state.Entries.Append(
            MakeEntry("x", Kind::Program, CatchUp::Last, c.unit, c.count, c.next));
        f.Tick(kMonday, now);
        f.Tick(kMonday, now);
        EXPECT_EQ(f.programs.calls.size(), 1u) << c.unit;
        EXPECT_EQ(f.state.Entries.At(0).NextRun, c.after) << c.unit;
    }
}

TEST(Dispatcher, MessageBoxIsShownAndLoggedWhenClosed) {
    for (const int answer : {mb::kIdOk, mb::kFailed}) {
        DispatchFixture f;
        f.state.Entries.Append(MakeEntry("Kaffee kochen", Kind::Message, CatchUp::All, kDays, 1,
                                         DateTime(5, 5, 1996, 7, 0, 0)));
        f.boxes.answers = {answer};
        bool logEmptyWhileOpen = false;
        f.boxes.onShow = [&](const testing::RecordingBoxes::Box&) {
            logEmptyWhileOpen = f.LogLines().empty();
        };
        f.Tick(0, DateTime(5, 5, 1996, 7, 0, 0));

        ASSERT_EQ(f.boxes.shown.size(), 1u);
        EXPECT_EQ(f.boxes.shown[0].text, "Kaffee kochen");
        EXPECT_EQ(f.boxes.shown[0].caption, "Klockwarden - Nachricht");
        EXPECT_EQ(f.boxes.shown[0].style, 0x40u);
        EXPECT_TRUE(logEmptyWhileOpen);
        EXPECT_EQ(f.LogLines(),
                  std::vector<std::string>{(answer == mb::kFailed ? "- " : "  ") +
                                           std::string("So 05.05.1996 07:00:00 N Kaffee kochen")});
        EXPECT_EQ(f.Saves(), 1);
    }
}

// The log line comes first, then the box, then the save.
TEST(Dispatcher, FailedStartIsLoggedReportedAndSaved) {
    struct Case {
        unsigned result;
        bool failed;
    };
    for (const Case c : {Case{2, true}, Case{31, true}, Case{32, false}}) {
        DispatchFixture f;
        f.state.Entries.Append(MakeEntry("C:\\FEHLT.EXE", Kind::Program, CatchUp::All, kOnce, 1,
                                         DateTime(6, 5, 1996, 12, 30, 0)));
        f.programs.result = c.result;
        std::vector<std::string> logWhileOpen;
        bool savedWhileOpen = true;
        f.boxes.onShow = [&](const testing::RecordingBoxes::Box&) {
            logWhileOpen = f.LogLines();
            savedWhileOpen = FileExists(f.state.ListFilePath);
        };
        f.Tick(kMonday, DateTime(6, 5, 1996, 12, 30, 0));

        SCOPED_TRACE(c.result);
        const std::string line =
            std::string(c.failed ? "- " : "  ") + "Mo 06.05.1996 12:30:00 P C:\\FEHLT.EXE";
        EXPECT_EQ(f.LogLines(), std::vector<std::string>{line});
        EXPECT_EQ(SavedList(f.state.ListFilePath).At(0).LastRun, DateTime(6, 5, 1996, 12, 30, 0));
        EXPECT_TRUE(f.state.Entries.At(0).NextRun.IsZero());  // a Once entry is done
        f.Tick(kMonday, DateTime(7, 5, 1996, 12, 30, 0));
        EXPECT_EQ(f.programs.calls.size(), 1u);
        if (!c.failed) {
            EXPECT_TRUE(f.boxes.shown.empty());
            continue;
        }
        ASSERT_EQ(f.boxes.shown.size(), 1u);
        EXPECT_EQ(f.boxes.shown[0].text, "Befehl: C:\\FEHLT.EXE\r\r" + StartFailureText(c.result));
        EXPECT_EQ(f.boxes.shown[0].caption, "Klockwarden - Ausf\xFChrungsfehler");
        EXPECT_EQ(f.boxes.shown[0].style, 0x10u);
        EXPECT_EQ(logWhileOpen, std::vector<std::string>{line});
        EXPECT_FALSE(savedWhileOpen);
    }
}

TEST(Dispatcher, WriteProtectedLogIsReportedWhileRunAndSaveHappen) {
    DispatchFixture f;
    testing::WriteText(f.state.LogFilePath, "Klockwarden Protokolldatei\r\n\r\n");
    ASSERT_EQ(::chmod(f.state.LogFilePath.c_str(), 0444), 0);
    f.state.Entries.Append(MakeEntry("backup.sh", Kind::Program, CatchUp::All, kDays, 1,
                                     DateTime(6, 5, 1996, 8, 0, 0)));
    f.state.Entries.Append(
        MakeEntry("Hallo", Kind::Message, CatchUp::All, kDays, 1, DateTime(6, 5, 1996, 8, 0, 0)));
    f.Tick(kMonday, DateTime(6, 5, 1996, 8, 0, 0));

    EXPECT_EQ(f.programs.calls.size(), 1u);
    const std::string tail =
        "\" in die Datei " + f.state.LogFilePath + "ist ein Fehler aufgetreten";
    ASSERT_EQ(f.boxes.shown.size(), 3u);
    EXPECT_EQ(f.boxes.shown[0].text,
              "Beim Schreiben des Protokolls f\xFCr das Ereignis \"backup.sh" + tail);
    EXPECT_EQ(f.boxes.shown[1].text, "Hallo");
    EXPECT_EQ(f.boxes.shown[2].text,
              "Beim Schreiben des Protokolls f\xFCr das Ereignis \"Hallo" + tail);
    EXPECT_EQ(f.boxes.shown[2].caption, "Klockwarden - Fehlerinformation");
    EXPECT_EQ(f.Saves(), 2);
    const EntryList saved = SavedList(f.state.ListFilePath);
    ASSERT_EQ(saved.Count(), 2);
    EXPECT_EQ(saved.At(1).LastRun, DateTime(6, 5, 1996, 8, 0, 0));
    EXPECT_EQ(f.LogLines(), std::vector<std::string>{});
}

// A failed start, a failed log line and a failed save are each reported, and the next entry
// still runs.
TEST(Dispatcher, FailuresNeverStopTheDispatcher) {
    DispatchFixture f;
    testing::WriteText(f.dir.File("datei"), "");  // a file where the list's directory would be
    f.state.ListFilePath = f.dir.File("datei/KLOCKWRD.DAT");
    f.state.LogFilePath = f.dir.File("fehlt/KLOCKWRD.LOG");
    f.programs.result = 0;
    const DateTime t(6, 5, 1996, 8, 0, 0);
    f.state.Entries.Append(MakeEntry("eins", Kind::Program, CatchUp::All, kDays, 1, t));
    f.state.Entries.Append(MakeEntry("zwei", Kind::Program, CatchUp::All, kDays, 1, t));
    f.Tick(kMonday, t);

    ASSERT_EQ(f.programs.calls.size(), 2u);
    std::vector<std::string> captions;
    for (const auto& box : f.boxes.shown) {
        captions.push_back(box.caption);
    }
    const std::vector<std::string> perRun = {"Klockwarden - Fehlerinformation",
                                             "Klockwarden - Ausf\xFChrungsfehler",
                                             "Klockwarden - Fehler beim Speichern"};
    std::vector<std::string> expected = perRun;
    expected.insert(expected.end(), perRun.begin(), perRun.end());
    EXPECT_EQ(captions, expected);
    EXPECT_EQ(f.boxes.shown[4].text, "Befehl: zwei\r\rZu wenig freier Speicher.");
    EXPECT_EQ(f.boxes.shown[5].text, "Stream kann nicht initialisiert werden");
    EXPECT_EQ(f.state.Entries.At(1).LastRun, t);
}

// While the retry box of a failed save is open, a nested tick runs a "once" entry and saves. The
// Retry that follows writes the list as it is then, so the entry is not due again after a restart.
TEST(Dispatcher, RetryOfAFailedSaveWritesTheListAsItIsNow) {
    DispatchFixture f;
    const DateTime t0(6, 5, 1996, 12, 30, 0);
    const DateTime t2(6, 5, 1996, 12, 32, 0);
    f.state.Entries.Append(MakeEntry("daily", Kind::Program, CatchUp::All, kDays, 1, t0));
    f.state.Entries.Append(MakeEntry("once", Kind::Program, CatchUp::All, kOnce, 1, t2));
    testing::WriteText(f.state.ListFilePath, "");
    ASSERT_EQ(::chmod(f.state.ListFilePath.c_str(), 0444), 0);
    f.boxes.answers = {mb::kIdRetry};
    f.boxes.onShow = [&](const testing::RecordingBoxes::Box&) {
        f.boxes.onShow = nullptr;
        ::chmod(f.state.ListFilePath.c_str(), 0644);
        f.Tick(kMonday, t2);
    };
    f.Tick(kMonday, t0);

    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_EQ(f.boxes.shown[0].caption, "Klockwarden - Fehler beim Speichern");
    EXPECT_EQ(f.programs.calls.size(), 2u);
    const EntryList saved = SavedList(f.state.ListFilePath);
    ASSERT_EQ(saved.Count(), 2);
    EXPECT_EQ(saved.At(0).NextRun, DateTime(7, 5, 1996, 12, 30, 0));
    EXPECT_TRUE(saved.At(1).NextRun.IsZero());
    EXPECT_EQ(saved.At(1).LastRun, t2);
}

// A tick arriving while the first message is open shows the second on top of it; each box is
// shown once and each line is written when its own box closes.
TEST(Dispatcher, TickInsideAnOpenBoxShowsTheNextMessage) {
    DispatchFixture f;
    const DateTime t(6, 5, 1996, 12, 30, 0);
    f.state.Entries.Append(MakeEntry("erste", Kind::Message, CatchUp::All, kDays, 1, t));
    f.state.Entries.Append(MakeEntry("zweite", Kind::Message, CatchUp::All, kDays, 1, t));
    f.boxes.onShow = [&](const testing::RecordingBoxes::Box&) {
        for (int second = 1; second < 4; ++second) {
            f.Tick(kMonday, t);
        }
    };
    f.Tick(kMonday, t);

    ASSERT_EQ(f.boxes.shown.size(), 2u);
    EXPECT_EQ(f.boxes.shown[0].text, "erste");
    EXPECT_EQ(f.boxes.shown[0].depth, 0);
    EXPECT_EQ(f.boxes.shown[1].text, "zweite");
    EXPECT_EQ(f.boxes.shown[1].depth, 1);
    EXPECT_EQ(f.LogLines(), (std::vector<std::string>{"  Mo 06.05.1996 12:30:00 N zweite",
                                                      "  Mo 06.05.1996 12:30:00 N erste"}));
    EXPECT_EQ(f.Saves(), 2);
}

// Message entries 1..limit are due at 12:30 and each box's tick opens the next one; inside the
// deepest box the clock reaches 12:31, when entry 0 becomes due but finds no room. It is shown
// at 12:32, after the boxes have closed, with that tick's moment.
TEST(Dispatcher, NestingLimitHoldsAMessageBackUntilALaterTick) {
    DispatchFixture f;
    const DateTime t0(6, 5, 1996, 12, 30, 0);
    const DateTime t1(6, 5, 1996, 12, 31, 0);
    const DateTime t2(6, 5, 1996, 12, 32, 0);
    const ScheduleEntry held = MakeEntry("sp\xE4ter", Kind::Message, CatchUp::All, kDays, 1, t1);
    f.state.Entries.Append(held);
    for (int i = 1; i <= kMaxMessageBoxNesting; ++i) {
        f.state.Entries.Append(
            MakeEntry("Nachricht " + std::to_string(i), Kind::Message, CatchUp::All, kDays, 1, t0));
    }
    bool untouchedAtTheLimit = false;
    f.boxes.onShow = [&](const testing::RecordingBoxes::Box& box) {
        const bool deepest = box.depth == kMaxMessageBoxNesting - 1;
        f.Tick(kMonday, deepest ? t1 : t0);
        if (deepest) {
            untouchedAtTheLimit = f.state.Entries.At(0) == held;
        }
    };
    f.Tick(kMonday, t0);

    ASSERT_EQ(f.boxes.shown.size(), static_cast<std::size_t>(kMaxMessageBoxNesting));
    for (int i = 0; i < kMaxMessageBoxNesting; ++i) {
        EXPECT_EQ(f.boxes.shown[static_cast<std::size_t>(i)].depth, i);
    }
    EXPECT_TRUE(untouchedAtTheLimit);
    EXPECT_EQ(f.state.Entries.At(0), held);
    EXPECT_EQ(f.state.DispatchDepth, 0);

    f.boxes.onShow = nullptr;
    f.Tick(kMonday, t2);
    ASSERT_EQ(f.boxes.shown.size(), static_cast<std::size_t>(kMaxMessageBoxNesting) + 1);
    EXPECT_EQ(f.boxes.shown.back().text, "sp\xE4ter");
    EXPECT_EQ(f.state.Entries.At(0).LastRun, t2);
    EXPECT_EQ(f.LogLines().back(), "  Mo 06.05.1996 12:32:00 N sp\xE4ter");
}

// A failing program with many missed runs opens a box per run, each of whose ticks runs the next
// one. Boxes nest only up to the cap; the call beyond it still runs, logs and saves, but opens no
// box, so the nesting ends there and the rest stay due for later ticks.
TEST(Dispatcher, FailingRunsNestBoxesOnlyUpToTheCap) {
    DispatchFixture f;
    f.state.Entries.Append(MakeEntry("/fehlt/prog", Kind::Program, CatchUp::All, kMinutes, 1,
                                     DateTime(6, 5, 1996, 8, 0, 0)));
    f.programs.result = 2;
    const DateTime now(6, 5, 1996, 10, 0, 0);
    int deepest = 0;
    f.boxes.onShow = [&](const testing::RecordingBoxes::Box& box) {
        deepest = std::max(deepest, box.depth);
        f.Tick(kMonday, now);
    };
    f.Tick(kMonday, now);
    const auto runs = static_cast<std::size_t>(kMaxDispatchNesting) + 1;
    EXPECT_EQ(f.programs.calls.size(), runs);
    EXPECT_EQ(f.LogLines().size(), runs);
    EXPECT_EQ(f.Saves(), static_cast<int>(runs));
    EXPECT_EQ(f.boxes.shown.size(), runs - 1);
    EXPECT_EQ(deepest, kMaxDispatchNesting - 1);
    EXPECT_EQ(f.state.Entries.At(0).NextRun, DateTime(6, 5, 1996, 8, kMaxDispatchNesting + 1, 0));
    EXPECT_EQ(SavedList(f.state.ListFilePath).At(0).NextRun, f.state.Entries.At(0).NextRun);

    f.boxes.onShow = nullptr;
    f.Tick(kMonday, now);
    EXPECT_EQ(f.programs.calls.size(), runs + 1);
}

int RunsOf(const DispatchFixture& f, const std::string& command) {
    int runs = 0;
    for (const auto& call : f.programs.calls) {
        runs += call.commandLine == command ? 1 : 0;
    }
    return runs;
}

// Thirty unattended minutes: a program that fails every minute opens a box nobody answers, whose
// loop goes on ticking every second; so do the log's and the save's boxes while the log is
// write-protected and the list file cannot be written. A healthy program entry still runs every
// minute, is logged (once the log is writable again) and saved, and the boxes nest only up to
// the cap.
TEST(Dispatcher, UnansweredBoxesNeverStopProgramEntries) {
    DispatchFixture f;
    const DateTime start(6, 5, 1996, 12, 0, 0);
    f.state.Entries.Append(
        MakeEntry("/fehlt/prog", Kind::Program, CatchUp::All, kMinutes, 1, start));
    f.state.Entries.Append(MakeEntry("gesund", Kind::Program, CatchUp::Last, kMinutes, 1, start));
    f.programs.resultFor["/fehlt/prog"] = 2;
    testing::WriteText(f.state.LogFilePath, "Klockwarden Protokolldatei\r\n\r\n");
    ASSERT_EQ(::chmod(f.state.LogFilePath.c_str(), 0444), 0);
    const std::string goodListFile = f.state.ListFilePath;
    testing::WriteText(f.dir.File("datei"), "");
    f.state.ListFilePath = f.dir.File("datei/KLOCKWRD.DAT");

    constexpr int kSeconds = 30 * 60;
    int second = 0;
    int deepest = 0;
    const auto runClock = [&] {
        while (second < kSeconds) {
            const int s = second++;
            if (s == 10 * 60) {
                ::chmod(f.state.LogFilePath.c_str(), 0644);
                f.state.ListFilePath = goodListFile;
            }
            f.Tick(kMonday, DateTime(6, 5, 1996, 12, s / 60, 0));
        }
    };
    f.boxes.onShow = [&](const testing::RecordingBoxes::Box& box) {
        deepest = std::max(deepest, box.depth);
        runClock();
    };
    runClock();

    EXPECT_EQ(RunsOf(f, "gesund"), 30);
    EXPECT_EQ(f.programs.calls.size(), 60u);
    std::vector<std::string> expectedLog;
    for (int minute = 10; minute < 30; ++minute) {
        const std::string at = "Mo 06.05.1996 12:" + NumberText(minute, 2) + ":00 P ";
        expectedLog.push_back("- " + at + "/fehlt/prog");
        expectedLog.push_back("  " + at + "gesund");
    }
    EXPECT_EQ(f.LogLines(), expectedLog);
    EXPECT_LT(deepest, kMaxDispatchNesting);
    const EntryList saved = SavedList(goodListFile);
    ASSERT_EQ(saved.Count(), 2);
    EXPECT_EQ(saved.At(0).NextRun, DateTime(6, 5, 1996, 12, 30, 0));
    EXPECT_EQ(saved.At(1).NextRun, DateTime(6, 5, 1996, 12, 30, 0));
    EXPECT_EQ(saved.At(1).LastRun, DateTime(6, 5, 1996, 12, 29, 0));
    EXPECT_EQ(f.state.DispatchDepth, 0);
}

// The timer's ticks through RunTick, every second from `from` for `seconds` seconds; the weekday
// follows the date.
void TicksFor(DispatchFixture& f, const DateTime& from, int seconds) {
    for (int s = 0; s < seconds; ++s) {
        DateTime t = from;
        t.Second = static_cast<std::int16_t>(t.Second + s);
        t.Normalize();
        f.clock.now = t;
        f.clock.weekday = t.Weekday();
        RunTick(f.state);
    }
}

// Three entries every five minutes; the scheduler ticks every second from 08:00:00, then the
// clock jumps (a suspend and resume, the clock set by hand) or a tick merely comes late. After a
// jump "keine" does not replay the runs in the gap, as after a start; "alle" makes them all up,
// one a tick, and "letzte" once. Up to a minute between ticks is no jump; set back, nothing runs
// again.
TEST(ClockJump, CountsAsARestartForEntriesWithoutCatchUp) {
    struct Case {
        const char* what;
        int ticksBefore;  // from 08:00:00
        DateTime resume;  // then 120 ticks from here
        int keine, alle, letzte;
    } const cases[] = {
        // 08:05 ... 14:00 are 72 moments.
        {"six hours on", 45, DateTime(6, 5, 1996, 14, 0, 30), 0, 72, 1},
        {"on to second 0 of a moment", 45, DateTime(6, 5, 1996, 14, 0, 0), 1, 72, 1},
        {"a day on", 45, DateTime(7, 5, 1996, 8, 1, 10), 0, 120, 1},
        {"61 seconds on", 250, DateTime(6, 5, 1996, 8, 5, 10), 0, 1, 1},
        {"a tick 59 seconds late", 252, DateTime(6, 5, 1996, 8, 5, 10), 1, 1, 1},
        {"set back an hour", 45, DateTime(6, 5, 1996, 7, 0, 0), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DispatchFixture f(testing::MemoryFileSystemOrTemp());
        f.state.Settings.KeepRunLog = 0;
        const DateTime first(6, 5, 1996, 8, 0, 0);
        for (const auto& [command, mode] : {std::pair{"keine", CatchUp::None},
                                            {"alle", CatchUp::All},
                                            {"letzte", CatchUp::Last}}) {
            f.state.Entries.Append(MakeEntry(command, Kind::Program, mode, kMinutes, 5, first));
        }
        TicksFor(f, first, c.ticksBefore);
        EXPECT_EQ(f.programs.calls.size(), 3u);
        f.programs.calls.clear();
        TicksFor(f, c.resume, 120);
        EXPECT_EQ(RunsOf(f, "keine"), c.keine);
        EXPECT_EQ(RunsOf(f, "alle"), c.alle);
        EXPECT_EQ(RunsOf(f, "letzte"), c.letzte);
    }
}

// Time spent inside a tick (a slow program start, many saves) is no jump: the gap is measured
// from the end of the tick before.
TEST(ClockJump, ALongTickIsNoJump) {
    DispatchFixture f;
    const DateTime first(6, 5, 1996, 8, 0, 0);
    f.state.Entries.Append(MakeEntry("langsam", Kind::Program, CatchUp::All, kOnce, 1, first));
    f.state.Entries.Append(MakeEntry("keine", Kind::Program, CatchUp::None, kMinutes, 5,
                                     DateTime(6, 5, 1996, 8, 3, 0)));
    f.programs.onStart = [&](std::string_view command) {
        if (command == "langsam") {
            f.clock.now = DateTime(6, 5, 1996, 8, 3, 20);  // three minutes in one start
        }
    };
    f.clock.now = first;
    RunTick(f.state);
    TicksFor(f, DateTime(6, 5, 1996, 8, 3, 21), 2);
    EXPECT_EQ(RunsOf(f, "keine"), 1);
}

// The wall clock steps while the seconds since 1970 move by one: summer time begins or ends, or
// a zone further east or west is set while the program runs. Ticks every second for twenty
// minutes before the step and twenty after it. A step forward skips wall-clock moments: "keine"
// runs once for them, "letzte" once, "alle" for each; a daily 02:30 entry runs at 03:00. A step
// back repeats nothing.
TEST(ClockJump, WallClockStepsByTheZoneAreCaughtUpByMode) {
    struct Case {
        const char* what;
        DateTime step;  // where the wall clock stood when it stepped, with the old offset
        std::int64_t offsetBefore, offsetAfter;
        int dailyHour, dailyMinute;
        int keine, alle, letzte, daily;  // runs in the forty minutes
    } const cases[] = {
        // 01:40 ... 01:55, then at 03:00 one run for the skipped hour, 03:05 ... 03:15; "alle"
        // makes up 02:00 ... 03:00, thirteen moments.
        {"summer time begins", DateTime(29, 3, 2026, 2, 0, 0), 3600, 7200, 2, 30, 8, 4 + 16, 8, 1},
        // 02:40 ... 02:55, then 02:00 again: 02:00 ... 02:15 are not repeated.
        {"summer time ends", DateTime(25, 10, 2026, 3, 0, 0), 7200, 3600, 2, 30, 4, 4, 4, 0},
        // Ten o'clock, then half past three: one run for the skipped five and a half hours, at
        // 15:30, and "alle" for each of its 67 moments.
        {"a zone five and a half hours east", DateTime(6, 5, 1996, 10, 0, 0), 0, 19800, 12, 30, 8,
         4 + 67 + 3, 8, 1},
        {"a zone an hour west", DateTime(6, 5, 1996, 3, 0, 0), 3600, 0, 2, 30, 4, 4, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DispatchFixture f(testing::MemoryFileSystemOrTemp());
        f.state.Settings.KeepRunLog = 0;
        DateTime start = c.step;
        start.AddMinutes(-20);
        for (const auto& [command, mode] : {std::pair{"keine", CatchUp::None},
                                            {"alle", CatchUp::All},
                                            {"letzte", CatchUp::Last}}) {
            f.state.Entries.Append(MakeEntry(command, Kind::Program, mode, kMinutes, 5, start));
        }
        DateTime daily(c.step.Day, c.step.Month, c.step.Year, c.dailyHour, c.dailyMinute, 0);
        daily.AddDays(-1);
        f.state.Entries.Append(MakeEntry("daily", Kind::Program, CatchUp::None, kDays, 1, daily));
        f.state.Entries.At(3).SkipPast(start);

        f.clock.utcOffset = c.offsetBefore;
        TicksFor(f, start, 20 * 60);
        DateTime after = c.step;
        after.AddMinutes(static_cast<int>((c.offsetAfter - c.offsetBefore) / 60));
        f.clock.utcOffset = c.offsetAfter;
        TicksFor(f, after, 20 * 60);
        EXPECT_EQ(RunsOf(f, "keine"), c.keine);
        EXPECT_EQ(RunsOf(f, "alle"), c.alle);
        EXPECT_EQ(RunsOf(f, "letzte"), c.letzte);
        EXPECT_EQ(RunsOf(f, "daily"), c.daily);
    }
}

// A call runs due entries until its time slice is used up, at least one, and pauses; the next
// call goes on where it stopped. The entries keep their order and each runs once.
TEST(Dispatcher, PausesWhenItsSliceIsUsedAndGoesOnAtTheNextCall) {
    DispatchFixture f;
    f.state.SliceBudget = std::chrono::steady_clock::duration::zero();
    const DateTime t(6, 5, 1996, 12, 30, 0);
    for (const char* command : {"eins", "zwei", "drei"}) {
        f.state.Entries.Append(MakeEntry(command, Kind::Program, CatchUp::Last, kDays, 1, t));
    }
    const LocalMoment now{t, kMonday, 0};
    EXPECT_EQ(RunDueEntries(f.state, now), Dispatch::Paused);
    EXPECT_EQ(f.programs.calls.size(), 1u);
    EXPECT_EQ(RunDueEntries(f.state, now), Dispatch::Paused);
    EXPECT_EQ(RunDueEntries(f.state, now), Dispatch::Finished);
    EXPECT_EQ(RunDueEntries(f.state, now), Dispatch::Finished);
    ASSERT_EQ(f.programs.calls.size(), 3u);
    EXPECT_EQ(f.programs.calls[2].commandLine, "drei");
    EXPECT_EQ(f.Saves(), 3);
    f.state.Ending = true;
    f.state.Entries.At(0).NextRun = t;
    EXPECT_EQ(RunDueEntries(f.state, now), Dispatch::Finished);
    EXPECT_EQ(f.programs.calls.size(), 3u) << "nothing starts once the program ends";
}

}  // namespace
}  // namespace klw