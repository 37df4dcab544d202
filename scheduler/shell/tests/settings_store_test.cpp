// The settings store with its parts: the integer form, the start line and the colour choice.
#include "settings_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "colour_choice.h"
#include "file_write.h"
#include "io_count.h"
#include "profile_file.h"
#include "setting_integer.h"
#include "start_line.h"
#include "temp_dir.h"

namespace klw {
namespace {

using testing::TempDir;

// Keeps the shapes in call order, so a test can tell that the wait cursor came first and the arrow
// was restored after it.
class RecordingCursors : public CursorService {
  public:
    void Set(CursorShape shape) override { shapes.push_back(shape); }
    std::vector<CursorShape> shapes;
};

struct Box {
    std::string text, caption;
    unsigned style;
};

// Answers OK at once, so a message never blocks a test. The views are copied into strings because
// the caller's text need not outlive the call.
class RecordingBoxes : public MessageBoxService {
  public:
    int Show(std::string_view text, std::string_view caption, unsigned style) override {
        boxes.push_back({std::string(text), std::string(caption), style});
        return mb::kIdOk;
    }
    std::vector<Box> boxes;
};

// Takes the place of the colour dialog. An empty answer, which is also the initial state, means
// cancelled. The custom colours are copied as they arrive and never changed here, so seenCustom
// shows what the code under test proposed.
class ScriptedChooser : public ColourChooser {
  public:
    std::optional<ColourValue> Choose(ColourValue initial, CustomColours& custom) override {
        seenInitial = initial;
        seenCustom = custom;
        return answer;
    }
    std::optional<ColourValue> answer;
    ColourValue seenInitial = 0;
    CustomColours seenCustom;
};

// Gives each test its own temporary directory. The settings file and WIN.INI share the config
// directory, and neither exists until a test puts it there or the code under test writes it.
class SettingsStoreTest : public ::testing::Test {
  protected:
    SettingsStoreTest() {
        files_.settingsFile = dir_.Path() / "config" / "KLOCKWRD.INI";
        files_.windowsDirectory = dir_.Path() / "config";
        // The base name of this path matters: entries named klockwrd in the start line count as
        // this program's own.
        files_.modulePath = "/opt/sched/klockwrd";
        files_.autostartEntry = dir_.Path() / "autostart" / "klockwrd.desktop";
    }
    void PutSettings(const std::string& bytes) { Put(files_.settingsFile, bytes); }
    void PutWinIni(const std::string& bytes) { Put(files_.windowsDirectory / "WIN.INI", bytes); }
    // Replaces the whole file, creating its directory first. Binary mode keeps the CR LF pairs and
    // the single-byte umlauts exactly as the test spells them.
    static void Put(const std::filesystem::path& file, const std::string& bytes) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // A missing file gives a marker text, so a comparison fails readably and an absent file is not
    // mistaken for an empty one.
    std::string SettingsBytes() const {
        return ReadFileText(files_.settingsFile).value_or("<missing>");
    }
    std::string WinIniBytes() const {
        return ReadFileText(files_.windowsDirectory / "WIN.INI").value_or("<missing>");
    }
    void Load() { LoadSettings(form_, palette_, position_, files_.settingsFile); }

    TempDir dir_;
    SettingsFiles files_;
    SettingsForm form_;
    ClockPalette palette_;
    IconPosition position_;
    RecordingCursors cursors_;
};

// The whole text must be used up: leading blanks, one optional sign, an optional $ for
// hexadecimal, then at least one digit. A tab is no blank here, and nothing may stand between sign
// and digits. Values outside 32 bits signed are refused, not wrapped, so $80000000 (2147483648)
// gives no value although it would fit an unsigned number.
TEST(SettingInteger, Forms) {
    struct {
        const char* text;
        std::optional<std::int32_t> value;
    } const cases[] = {
        {"12", 12},
        {" 12", 12},
        {"   -3", -3},
        {"+7", 7},
        {"$10", 16},
        {"$fF", 255},
        {"-$10", -16},
        {"0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"$7FFFFFFF", 2147483647},
        {"12a", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"+", std::nullopt},
        {"$", std::nullopt},
        {"- 3", std::nullopt},
        {"1 2", std::nullopt},
        {"\t3", std::nullopt},
        {"0x10", std::nullopt},
        {"$G", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$80000000", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseSettingInteger(c.text), c.value) << '"' << c.text << '"';
    }
}

// Runs of blanks separate words and never yield empty ones. A tab belongs to the word it stands
// in, so "0\t128 128" has two words, not three.
TEST(SplitWordsTest, BlanksOnlySeparate) {
    struct {
        const char* text;
        std::vector<std::string> words;
    } const cases[] = {
        {"", {}},
        {"   ", {}},
        {"a", {"a"}},
        {"  tool1.exe   c:\\x.exe tool2.exe  ", {"tool1.exe", "c:\\x.exe", "tool2.exe"}},
        {"0\t128 128", {"0\t128", "128"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitWords(c.text), c.words) << '"' << c.text << '"';
    }
    // No word limit and no length limit.
    std::string many;
    for (int i = 0; i < 30; ++i) {
        many.append("w").append(std::to_string(i)).append(" ");
    }
    const std::string longWord(300, 'x');
    // The 30 short words each end in a blank, so the long one stands alone as the 31st.
    EXPECT_EQ(SplitWords(many + longWord).size(), 31u);
    EXPECT_EQ(SplitWords(many + longWord).back(), longWord);
}

// Loading reads the settings file once, not once for each of its 31 keys: a file of 4 MB (one
// long line of a section the program does not know) is read about once.
TEST_F(SettingsStoreTest, LoadReadsTheFileOnce) {
    // The known keys lie before and after the long line, so the values checked below show that the
    // reader gets past it.
    const std::string longLine = "[Fremd]\r\nNotiz=" + std::string(4 << 20, 'x') + "\r\n";
    PutSettings("[Stundenzeiger]\r\nRot=9\r\n" + longLine + "[Allgemeines]\r\nX=$10\r\n");
    const std::uint64_t before = testing::BytesReadByThisThread();
    Load();
    const std::uint64_t read = testing::BytesReadByThisThread() - before;
    EXPECT_EQ(palette_.Entries[0].Red, 9);
    EXPECT_EQ(position_.X, 16);
    EXPECT_EQ(form_.MinuteEnd.Position, 17);
    // The file is a little longer than longLine, so reading it twice would already exceed this
    // limit, while one pass over about 4 MB stays well below it.
    EXPECT_LT(read, 2u * longLine.size());
}

TEST_F(SettingsStoreTest, MissingFileGivesEveryDefault) {
    // Position 99 must give way to the default -5, while the limits -17 and 17 have to survive the
    // load.
    form_.HourStart = {-17, 17, 99};  // ranges are not stored and stay
    Load();
    EXPECT_EQ(palette_, ClockPalette{});
    EXPECT_EQ(palette_.Entries[0], (PaletteEntry{255, 0, 0, 1}));
    EXPECT_EQ(palette_.Entries[3], (PaletteEntry{127, 127, 127, 1}));
    EXPECT_EQ(form_.HourStart, (SpinRange{-17, 17, -5}));
    EXPECT_EQ(form_.HourEnd.Position, 13);
    EXPECT_EQ(form_.HourWidth.Position, 1);
    EXPECT_EQ(form_.MinuteStart.Position, -5);
    EXPECT_EQ(form_.MinuteEnd.Position, 17);
    EXPECT_EQ(form_.MinuteWidth.Position, 1);
    EXPECT_EQ(form_.SecondStart.Position, -5);
    EXPECT_EQ(form_.SecondEnd.Position, 17);
    EXPECT_EQ(form_.SecondWidth.Position, 1);
    // With flags of 0 or 1, the sum of 3 means that all three hands are drawn as lines.
    EXPECT_EQ(form_.HourLine + form_.MinuteLine + form_.SecondLine, 3);
    EXPECT_EQ(form_.HourTriangle + form_.MinuteTriangle + form_.SecondTriangle, 0);
    EXPECT_EQ(form_.ShowSecondHand, 1);
    EXPECT_EQ(form_.RememberIconPosition, 0);
    EXPECT_EQ(form_.ShowClock, 1);
    EXPECT_EQ(form_.Autostart, 0);
    EXPECT_EQ(form_.KeepRunLog, 0);
    EXPECT_EQ(form_.ShowInTray, 0);
    EXPECT_EQ(position_, (IconPosition{0, 0}));
    // Loading must not create the file; that is left to saving.
    EXPECT_FALSE(std::filesystem::exists(files_.settingsFile));
}

TEST_F(SettingsStoreTest, FileWrittenFromDefaultsAndReadBack) {
    Load();
    // The position 100, 200 does not reach the file, because RememberIconPosition is 0 and only
    // BenutzerXY=Nein is written.
    SaveSettings(form_, {100, 200}, files_, cursors_);
    // The order of sections and keys is part of the check. A hex escape in a C++ literal runs on
    // through every hex digit, so \xE4 ends properly only because an r follows; keep that in mind
    // when changing these texts.
    EXPECT_EQ(SettingsBytes(),
              "[Stundenzeiger]\r\nAnfang=-5\r\nEnde=13\r\nSt\xE4rke=1\r\nDarstellung=Linie\r\n"
              "\r\n[Minutenzeiger]\r\nAnfang=-5\r\nEnde=17\r\nSt\xE4rke=1\r\n"
              "Darstellung=Linie\r\n"
              "\r\n[Sekundenzeiger]\r\nAnfang=-5\r\nEnde=17\r\nSt\xE4rke=1\r\n"
              "Darstellung=Linie\r\nAnzeigen=Ja\r\n"
              "\r\n[Allgemeines]\r\nBenutzerXY=Nein\r\nAnzeigen=Ja\r\nAutostart=Nein\r\n"
              "Protokoll=Nein\r\n");
    EXPECT_EQ(cursors_.shapes, (std::vector{CursorShape::Wait, CursorShape::Arrow}));

    // Colours go into the same file: the new keys join the end of their existing sections, ahead
    // of the separating empty line, and only the background needs a new section.
    SaveColours(palette_, files_.settingsFile, cursors_);
    EXPECT_EQ(SettingsBytes(),
              "[Stundenzeiger]\r\nAnfang=-5\r\nEnde=13\r\nSt\xE4rke=1\r\nDarstellung=Linie\r\n"
              "Rot=255\r\nGr\xFCn=0\r\nBlau=0\r\n"
              "\r\n[Minutenzeiger]\r\nAnfang=-5\r\nEnde=17\r\nSt\xE4rke=1\r\n"
              "Darstellung=Linie\r\nRot=0\r\nGr\xFCn=255\r\nBlau=0\r\n"
              "\r\n[Sekundenzeiger]\r\nAnfang=-5\r\nEnde=17\r\nSt\xE4rke=1\r\n"
              "Darstellung=Linie\r\nAnzeigen=Ja\r\nRot=0\r\nGr\xFCn=0\r\nBlau=255\r\n"
              "\r\n[Allgemeines]\r\nBenutzerXY=Nein\r\nAnzeigen=Ja\r\nAutostart=Nein\r\n"
              "Protokoll=Nein\r\n"
              "\r\n[Hintergrund]\r\nRot=127\r\nGr\xFCn=127\r\nBlau=127\r\n");
    // Each of the two saves sets the cursor twice, to the wait shape and back.
    EXPECT_EQ(cursors_.shapes.size(), 4u);
    EXPECT_EQ(cursors_.shapes.back(), CursorShape::Arrow);

    const SettingsForm saved = form_;
    const ClockPalette savedPalette = palette_;
    // The form and the first palette entry are wiped before loading, so the equality below can
    // come only from values read back from the file.
    form_ = SettingsForm{};
    palette_.Entries[0] = {};
    Load();
    EXPECT_EQ(form_, saved);
    EXPECT_EQ(palette_, savedPalette);
}

TEST_F(SettingsStoreTest, OddValues) {
    // Section and key names match without regard to case, even for the umlaut in St\xC4RKE, but
    // the words Linie, Dreieck, Ja and Nein must match exactly. The quotes in Ende=" 12" protect
    // the leading blank from the profile reader, so it reaches the integer parser.
    PutSettings(
        "[Stundenzeiger]\r\nRot=300\r\nGr\xFCn=-1\r\nBlau=$10\r\nEnde=\" 12\"\r\n"
        "Darstellung=linie\r\n"
        "[minutenzeiger]\r\nROT=-257\r\nEnde=12a\r\nAnfang=\r\nDarstellung=Dreieck\r\n"
        "[Sekundenzeiger]\r\nEnde= 12 \r\nSt\xC4RKE=65535\r\nDarstellung=Kreis\r\n"
        "Anzeigen=ja\r\n"
        "[Allgemeines]\r\nX=$10\r\nY=70000\r\nAnzeigen=Nein\r\nBenutzerXY=JA\r\n"
        "Autostart=Ja\r\nProtokoll= Ja\r\n");
    Load();
    EXPECT_EQ(palette_.Entries[0], (PaletteEntry{44, 255, 16, 1}));  // 300 - 256, -1, $10
    EXPECT_EQ(palette_.Entries[1].Red, 255);                         // -257: low byte FF
    EXPECT_EQ(form_.HourEnd.Position, 12);                           // leading blank skipped
    EXPECT_EQ(form_.HourLine, 0);  // "linie" is not "Linie": the hand is not drawn
    EXPECT_EQ(form_.HourTriangle, 0);
    EXPECT_EQ(form_.MinuteEnd.Position, 17);    // "12a" reads the default
    EXPECT_EQ(form_.MinuteStart.Position, -5);  // so does an empty value
    EXPECT_EQ(form_.MinuteLine, 0);
    EXPECT_EQ(form_.MinuteTriangle, 1);
    EXPECT_EQ(form_.SecondEnd.Position, 12);
    EXPECT_EQ(form_.SecondWidth.Position, -1);  // low 16 bits of 65535
    // An unknown word such as Kreis clears both flags; the default line applies when the key is
    // missing.
    EXPECT_EQ(form_.SecondLine + form_.SecondTriangle, 0);
    EXPECT_EQ(form_.ShowSecondHand, 1);  // "ja" keeps the default
    // Only the low 16 bits count: 70000 - 65536 = 4464. The position is read even though
    // BenutzerXY does not switch its use on.
    EXPECT_EQ(position_, (IconPosition{16, 4464}));
    EXPECT_EQ(form_.ShowClock, 0);
    // "JA" is not "Ja", so the default 0 stays.
    EXPECT_EQ(form_.RememberIconPosition, 0);
    EXPECT_EQ(form_.Autostart, 1);
    EXPECT_EQ(form_.KeepRunLog, 1);  // blanks around values are the profile's to drop
}

TEST_F(SettingsStoreTest, SavingKeepsWhatItDoesNotWrite) {
    PutSettings(
        "; eigene Notiz\r\n[Allgemeines]\r\nX=-40\r\nY=12\r\n[Stundenzeiger]\r\n"
        "Darstellung=Dreieck\r\n[Fremd]\r\na=b\r\n");
    Load();
    form_.HourLine = 0;
    form_.HourTriangle = 0;  // neither flag: Darstellung stays
    // With RememberIconPosition still 0, the position 500, 600 must not replace the X and Y
    // already in the file.
    SaveSettings(form_, {500, 600}, files_, cursors_);
    const std::string bytes = SettingsBytes();
    // rfind with start 0 can match only at the very beginning, so 0 means the file starts with
    // this text: the comment, X and Y are untouched and the new key follows them.
    EXPECT_EQ(
        bytes.rfind("; eigene Notiz\r\n[Allgemeines]\r\nX=-40\r\nY=12\r\nBenutzerXY=Nein\r\n", 0),
        0u);
    // Keys missing from a section are added behind the existing ones, which keep their place.
    EXPECT_NE(bytes.find("[Stundenzeiger]\r\nDarstellung=Dreieck\r\nAnfang=-5\r\n"),
              std::string::npos);
    EXPECT_NE(bytes.find("[Fremd]\r\na=b\r\n"), std::string::npos);

    form_.RememberIconPosition = 1;
    form_.MinuteLine = 0;
    form_.MinuteTriangle = 1;
    form_.SecondLine = 1;
    form_.SecondTriangle = 1;  // both set: "Linie" is written, then "Dreieck" over it
    // Now that the position is to be remembered, X and Y are written, and a negative coordinate
    // must survive the round trip.
    SaveSettings(form_, {-3, 600}, files_, cursors_);
    EXPECT_EQ(ReadIntSetting("Allgemeines", "X", 0, files_.settingsFile), -3);
    EXPECT_EQ(ReadIntSetting("Allgemeines", "Y", 0, files_.settingsFile), 600);
    EXPECT_EQ(GetPrivateProfileString("Minutenzeiger", "Darstellung", "", 127, files_.settingsFile),
              "Dreieck");
    EXPECT_EQ(
        GetPrivateProfileString("Sekundenzeiger", "Darstellung", "", 127, files_.settingsFile),
        "Dreieck");
}

// The tray form has its own key, [Allgemeines] Infobereich, read as the other options are. It
// is written once the tray form has been chosen; until then the file keeps the keys it always
// had.
TEST_F(SettingsStoreTest, TrayFormHasItsOwnKeyWrittenOnceChosen) {
    // Only the exact word "Ja" switches the tray form on; other spellings and an empty value fall
    // back to 0.
    const struct {
        const char* value;
        std::uint16_t read;
    } reads[] = {{"Ja", 1}, {"Nein", 0}, {"ja", 0}, {"", 0}};
    for (const auto& r : reads) {
        PutSettings(std::string("[Allgemeines]\r\nInfobereich=") + r.value + "\r\n");
        Load();
        EXPECT_EQ(form_.ShowInTray, r.read) << r.value;
    }

    // A file without the key, saved with the tray form off, must not gain it.
    PutSettings("[Allgemeines]\r\nProtokoll=Ja\r\n");
    Load();
    SaveSettings(form_, {0, 0}, files_, cursors_);
    EXPECT_EQ(SettingsBytes().find("Infobereich"), std::string::npos);

    form_.ShowInTray = 1;
    SaveSettings(form_, {0, 0}, files_, cursors_);
    EXPECT_EQ(GetPrivateProfileString("Allgemeines", "Infobereich", "", 80, files_.settingsFile),
              "Ja");
    // Once the key is in the file, switching off has to overwrite it with "Nein"; leaving it out
    // would keep the old "Ja" and bring the tray form back at the next load.
    form_.ShowInTray = 0;
    SaveSettings(form_, {0, 0}, files_, cursors_);
    EXPECT_EQ(GetPrivateProfileString("Allgemeines", "Infobereich", "", 80, files_.settingsFile),
              "Nein");
    Load();
    EXPECT_EQ(form_.ShowInTray, 0);
}

// The line is split into words, this program's own entries are dropped, and with autostart its
// current path goes to the end. Every remaining entry is followed by one blank, so the result ends
// in a blank unless it is empty. In the first case the three words become tool1.exe and tool2.exe,
// then the new path. An own path with a blank must be removed as a whole, otherwise "/home/my"
// would stay behind as an entry.
TEST(StartLine, RebuildsAsTheExamplesSay) {
    struct {
        const char* line;
        const char* own;
        bool autostart;
        const char* rebuilt;
    } const cases[] = {
        {"tool1.exe   c:\\tools\\klockwrd.exe tool2.exe", "C:\\SCHED\\KLOCKWRD.EXE", true,
         "tool1.exe tool2.exe C:\\SCHED\\KLOCKWRD.EXE "},
        {"tool1.exe   c:\\tools\\klockwrd.exe tool2.exe", "C:\\SCHED\\KLOCKWRD.EXE", false,
         "tool1.exe tool2.exe "},
        {"", "C:\\SCHED\\KLOCKWRD.EXE", false, ""},
        {"   ", "C:\\SCHED\\KLOCKWRD.EXE", true, "C:\\SCHED\\KLOCKWRD.EXE "},
        // Every entry of this program goes, whatever its directory or extension.
        {" /usr/bin/KLOCKWRD klockwrd.com  x /opt/sched/klockwrd", "/opt/sched/klockwrd", true,
         "x /opt/sched/klockwrd "},
        // Other programs whose names only begin alike stay.
        {"klockwrd2 klockwrdx.exe", "/opt/klockwrd", false, "klockwrd2 klockwrdx.exe "},
        // A path with a blank leaves no pieces behind.
        {"a /home/my dir/klockwrd b", "/home/my dir/klockwrd", true, "a b /home/my dir/klockwrd "},
        {"a /home/my dir/klockwrd", "/home/my dir/klockwrd", false, "a "},
        // No own path known: nothing is added.
        {"a", "", true, "a "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RebuildStartLine(c.line, c.own, c.autostart), c.rebuilt) << c.line;
    }
}

TEST_F(SettingsStoreTest, UpdateStartLineRewritesWinIniAndTheAutostartEntry) {
    PutWinIni(
        "[windows]\r\nload=tool1.exe   c:\\tools\\klockwrd.exe tool2.exe\r\nrun=\r\n"
        "[Colors]\r\nBackground=0 128 128\r\n");
    // One call serves both places: the load line of WIN.INI and the desktop entry. The run line
    // and the other sections must come through byte for byte.
    UpdateStartLine(true, files_);
    EXPECT_EQ(WinIniBytes(),
              "[windows]\r\nload=tool1.exe tool2.exe /opt/sched/klockwrd \r\nrun=\r\n"
              "[Colors]\r\nBackground=0 128 128\r\n");
    const auto entry = ReadFileText(files_.autostartEntry);
    // Stops the test here if the file is missing, since the next check dereferences the optional.
    ASSERT_TRUE(entry);
    // The line breaks on both sides make this match the whole Exec line, so an added argument or
    // trailing blank would fail.
    EXPECT_NE(entry->find("\nExec=/opt/sched/klockwrd\n"), std::string::npos);

    UpdateStartLine(false, files_);
    EXPECT_EQ(WinIniBytes(),
              "[windows]\r\nload=tool1.exe tool2.exe \r\nrun=\r\n"
              "[Colors]\r\nBackground=0 128 128\r\n");
    // Switching off removes the desktop entry itself, while WIN.INI stays with the other programs
    // in its load line.
    EXPECT_FALSE(std::filesystem::exists(files_.autostartEntry));
}

TEST_F(SettingsStoreTest, EmptyStartLineIsWrittenBackEmpty) {
    // Without a WIN.INI the file is created, with the names in capitals. In a file that already
    // has the line, as in the test before, the existing spelling is kept.
    UpdateStartLine(false, files_);
    EXPECT_EQ(WinIniBytes(), "[WINDOWS]\r\nLOAD=\r\n");
    // SaveSettings rewrites the start line every time.
    Load();
    form_.Autostart = 1;
    SaveSettings(form_, {}, files_, cursors_);
    EXPECT_EQ(WinIniBytes(), "[WINDOWS]\r\nLOAD=/opt/sched/klockwrd \r\n");
    EXPECT_TRUE(std::filesystem::exists(files_.autostartEntry));
}

TEST_F(SettingsStoreTest, LongStartLinesLoseNothing) {
    // Each entry ends in exactly one blank, the form the rebuild itself writes, so the expected
    // line can reuse this text unchanged.
    std::string others;
    for (int i = 0; i < 25; ++i) {
        others.append("/usr/local/bin/program-number-").append(std::to_string(i)).append(" ");
    }
    others += std::string(200, 'L') + ".exe ";
    // Keeps the test meaningful when the entries are edited: the line must stay longer than 255
    // characters for a length limit there to show up as lost text.
    ASSERT_GT(others.size(), 255u);
    PutWinIni("[windows]\r\nload=" + others + "klockwrd.exe\r\n");
    UpdateStartLine(true, files_);
    EXPECT_EQ(WinIniBytes(), "[windows]\r\nload=" + others + "/opt/sched/klockwrd \r\n");
    UpdateStartLine(false, files_);
    EXPECT_EQ(WinIniBytes(), "[windows]\r\nload=" + others + "\r\n");
}

TEST_F(SettingsStoreTest, BackgroundColourProposal) {
    const std::string fault =
        "In der Datei WIN.INI ist der Eintrag f\xFCr Background in der Rubrik [Colors] "
        "fehlerhaft !";
    // custom0 is the colour expected in the first custom field; without a value the field must
    // keep its initial 0xFFFFFFFF. A colour value holds red in its lowest byte, so 0 128 128
    // becomes 0x00808000. Each number is cut to its low byte: 256 gives 0, -1 gives FF and $10
    // gives 10, together 0x0010FF00. The message appears only when Background has text that is not
    // exactly three integers; an empty or missing entry stays silent.
    struct {
        const char* winIni;  // nullptr: no WIN.INI at all
        std::optional<ColourValue> custom0;
        bool message;
    } const cases[] = {
        {"[Colors]\r\nBackground=0 128 128\r\n", 0x00808000u, false},
        {"[colors]\r\nbackground= 256  -1 $10 \r\n", 0x0010FF00u, false},
        {"[Colors]\r\nBackground=0 128\r\n", std::nullopt, true},
        {"[Colors]\r\nBackground=0 128 x\r\n", std::nullopt, true},
        {"[Colors]\r\nBackground=0 128 128 5\r\n", std::nullopt, true},
        {"[Colors]\r\nBackground=\r\n", std::nullopt, false},
        {"[Colors]\r\nWindow=1 2 3\r\n", std::nullopt, false},
        {nullptr, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // Clears the file of the case before, so the nullptr case really runs without a WIN.INI.
        std::filesystem::remove(files_.windowsDirectory / "WIN.INI");
        if (c.winIni) {
            PutWinIni(c.winIni);
        }
        ScriptedChooser chooser;
        RecordingBoxes boxes;
        CustomColours custom;
        const bool changed = ChooseItemColour(CmdBackgroundColour, palette_, custom,
                                              files_.windowsDirectory, chooser, boxes);
        // The chooser has no answer and so counts as cancelled: proposing a custom colour alone is
        // no change.
        EXPECT_FALSE(changed);
        // The dialog opens with the palette's own grey, 127 = 7F in each part, not with the
        // desktop colour, which is merely offered as a custom field.
        EXPECT_EQ(chooser.seenInitial, 0x007F7F7Fu);
        EXPECT_EQ(chooser.seenCustom.Values[0], c.custom0.value_or(0xFFFFFFFFu))
            << (c.winIni ? c.winIni : "none");
        EXPECT_EQ(chooser.seenCustom.Values[1], 0xFFFFFFFFu);
        // An assertion, because boxes[0] is read next and must exist.
        ASSERT_EQ(boxes.boxes.size(), c.message ? 1u : 0u) << (c.winIni ? c.winIni : "none");
        if (c.message) {
            EXPECT_EQ(boxes.boxes[0].text, fault);
            EXPECT_EQ(boxes.boxes[0].caption, "Klockwarden - Fehlerinformation");
            EXPECT_EQ(boxes.boxes[0].style, 0x10u);
        }
    }
}

TEST_F(SettingsStoreTest, ChoosingAColour) {
    // A faulty entry on purpose: any command that reads the desktop colour would show a message
    // box.
    PutWinIni("[Colors]\r\nBackground=broken\r\n");
    RecordingBoxes boxes;
    CustomColours custom;
    ScriptedChooser chooser;

    // The hands never read the desktop colour.
    chooser.answer = MakeColour(0, 255, 0);
    EXPECT_TRUE(
        ChooseItemColour(CmdHourColour, palette_, custom, files_.windowsDirectory, chooser, boxes));
    // The chooser saw the old red, although the palette already holds the new colour when the call
    // returns.
    EXPECT_EQ(chooser.seenInitial, MakeColour(255, 0, 0));
    EXPECT_EQ(palette_.Entries[kHourEntry], (PaletteEntry{0, 255, 0, 1}));
    EXPECT_TRUE(boxes.boxes.empty());

    // The colour that is already set is no change.
    chooser.answer = MakeColour(0, 0, 255);
    // The second hand starts out as pure blue, so choosing blue again returns false and the caller
    // has nothing to store or redraw for.
    EXPECT_FALSE(ChooseItemColour(CmdSecondColour, palette_, custom, files_.windowsDirectory,
                                  chooser, boxes));
    // Cancelled.
    chooser.answer = std::nullopt;
    EXPECT_FALSE(ChooseItemColour(CmdMinuteColour, palette_, custom, files_.windowsDirectory,
                                  chooser, boxes));
    // Not a colour command.
    chooser.answer = MakeColour(1, 2, 3);
    // An answer is ready here, so only the command number can be the cause of the refusal.
    EXPECT_FALSE(ChooseItemColour(13, palette_, custom, files_.windowsDirectory, chooser, boxes));
    EXPECT_FALSE(ChooseItemColour(18, palette_, custom, files_.windowsDirectory, chooser, boxes));

    // The faulty WIN.INI entry leads to a message but does not stop the choice; the chooser is
    // still asked and its colour taken.
    EXPECT_TRUE(ChooseItemColour(CmdBackgroundColour, palette_, custom, files_.windowsDirectory,
                                 chooser, boxes));
    EXPECT_EQ(palette_.Entries[kBackgroundEntry], (PaletteEntry{1, 2, 3, 1}));
    // Counted over all calls of this test, so the one box comes from the background command and
    // the hand commands showed none.
    EXPECT_EQ(boxes.boxes.size(), 1u);
    // Still the default green: neither the cancelled choice nor the refused commands touched it.
    EXPECT_EQ(palette_.Entries[kMinuteEntry], (PaletteEntry{0, 255, 0, 1}));
}

TEST_F(SettingsStoreTest, IntegerWritersAndLowSixteenBits) {
    WriteIntSetting("Allgemeines", "X", -12, files_.settingsFile);
    WriteIntSetting("Allgemeines", "Y", 7, files_.settingsFile);
    // A value other than 0 or 1 is written as a plain yes, here 2 as "Ja".
    WriteYesNoSetting("Allgemeines", "Protokoll", 2, files_.settingsFile);
    WriteYesNoSetting("Allgemeines", "Autostart", 0, files_.settingsFile);
    EXPECT_EQ(SettingsBytes(),
              "[Allgemeines]\r\nX=-12\r\nY=7\r\nProtokoll=Ja\r\nAutostart=Nein\r\n");

    // The number is parsed with 32 bits, then its low 16 bits are taken as signed: 65535 becomes
    // -1, and -32769 + 65536 = 32767.
    struct {
        const char* value;
        std::int16_t result;
    } const cases[] = {
        {"70000", 4464}, {"65535", -1}, {"-32769", 32767}, {"$FFFF", -1}, {"32767", 32767},
    };
    for (const auto& c : cases) {
        WritePrivateProfileString("T", "k", c.value, files_.settingsFile);
        // The default 99 is none of the expected results, so a value that failed to parse could
        // not pass unnoticed.
        EXPECT_EQ(ReadIntSetting("T", "k", 99, files_.settingsFile), c.result) << c.value;
    }
}

}  // namespace
}  // namespace klw
