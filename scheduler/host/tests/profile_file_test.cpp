/*
 * Checks INI reads and writes on a real file in a temporary directory, comparing whole files byte
 * for byte. A test lays down its starting text with Put or lets the first write create the file,
 * then looks at single values through Get and at the result through Bytes. The fixture is built
 * anew for each test, so the INI file does not exist at its start. Letters beyond ASCII are single
 * code page 1252 bytes, written as escapes.
 */
#include "profile_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "file_write.h"
#include "temp_dir.h"

namespace klw {
namespace {

using testing::TempDir;

// The leading "::" reaches GoogleTest, since inside klw the name testing finds klw's own namespace
// first.
class ProfileFileTest : public ::testing::Test {
  protected:
    // Binary mode keeps CR and LF as given, and the temporary stream closes at the end of the
    // statement, so the bytes are in the file before the next call reads it.
    void Put(const std::string& bytes) { std::ofstream(file_, std::ios::binary) << bytes; }
    std::string Bytes() const { return ReadFileText(file_).value_or("<missing>"); }
    std::string Get(std::string_view section, std::string_view key,
                    std::size_t maxChars = kUnlimited) const {
        return GetPrivateProfileString(section, key, "<default>", maxChars, file_);
    }

    // Declared before file_, whose initializer needs the directory's path.
    TempDir dir_;
    std::filesystem::path file_ = dir_.Path() / "KLOCKWRD.INI";
};

TEST_F(ProfileFileTest, MissingFileGivesTheDefaultAndTheFirstWriteCreatesIt) {
    EXPECT_EQ(Get("Allgemeines", "X"), "<default>");
    // The length limit cuts the default too.
    EXPECT_EQ(GetPrivateProfileString("a", "b", "abcdef", 3, file_), "abc");

    ASSERT_TRUE(WritePrivateProfileString("Stundenzeiger", "Rot", "255", file_));
    ASSERT_TRUE(WritePrivateProfileString("Stundenzeiger", "Gr\xFCn", "0", file_));
    ASSERT_TRUE(WritePrivateProfileString("Allgemeines", "X", "-4", file_));
    EXPECT_EQ(Bytes(), "[Stundenzeiger]\r\nRot=255\r\nGr\xFCn=0\r\n\r\n[Allgemeines]\r\nX=-4\r\n");
}

TEST_F(ProfileFileTest, ReadsIgnoringCaseAndBlanks) {
    Put("; comment=1\r\n"
        "[Other]\r\nRot=1\r\n"
        "  [ stundenZEIGER ]  \r\n"
        "  ROT  =  12 \r\n"
        "GR\xDCN=\"quoted\"\r\n"
        "St\xC4rke= 'single' \r\n"
        "Anfang\r\n"
        "Ende=\r\n"
        "[Minutenzeiger]\nRot=7\n"
        "Blau=last-no-newline");
    // Blanks around the section name, the key and the value do not count: "  ROT  =  12 " reads as
    // "12".
    EXPECT_EQ(Get("Stundenzeiger", "Rot"), "12");
    EXPECT_EQ(Get("Stundenzeiger", "gr\xFCn"), "quoted");  // ü matches Ü
    EXPECT_EQ(Get("STUNDENZEIGER", "st\xE4rke"), "single");
    EXPECT_EQ(Get("Stundenzeiger", "Anfang"), "<default>");  // a line without "="
    EXPECT_EQ(Get("Stundenzeiger", "Ende"), "");             // present and empty
    EXPECT_EQ(Get("Minutenzeiger", "Rot"), "7");             // bare LF lines
    EXPECT_EQ(Get("Minutenzeiger", "Blau"), "last-no-newline");
    EXPECT_EQ(Get("Stundenzeiger", "Blau"), "<default>");  // not in that section
    // A limit of 0 gives an empty string although the key holds 1.
    EXPECT_EQ(Get("Other", "Rot", 0), "");
}

// A profile read once answers every key as the one-key reads do, from the file as it was read.
TEST_F(ProfileFileTest, AProfileReadOnceAnswersLikeOneKeyReads) {
    Put("; comment=1\r\n"
        "[Other]\r\nRot=1\r\n"
        "  [ stundenZEIGER ]  \r\n"
        "  ROT  =  12 \r\n"
        "Rot=13\r\n"
        "GR\xDCN=\"quoted\"\r\n"
        "Anfang\r\n"
        "Ende=\r\n"
        "[Stundenzeiger]\r\nBlau=second section\r\n"
        "[Minutenzeiger]\nRot=7\n"
        "Blau=last-no-newline");
    const struct {
        const char* section;
        const char* key;
        std::size_t maxChars;
    } keys[] = {
        {"Stundenzeiger", "Rot", kUnlimited},  {"Stundenzeiger", "gr\xFCn", kUnlimited},
        {"Stundenzeiger", "Anfang", 3},        {"Stundenzeiger", "Ende", kUnlimited},
        {"Stundenzeiger", "Blau", kUnlimited}, {"Minutenzeiger", "Rot", kUnlimited},
        {"Minutenzeiger", "Blau", 4},          {"Other", "Rot", 0},
        {"Fehlt", "Rot", kUnlimited},          {"", "comment", kUnlimited},
    };
    const ProfileReader profile(file_);
    // Only agreement between the two readers is checked here; "Anfang" with a limit of 3, for one,
    // gives "<de" from both.
    for (const auto& k : keys) {
        EXPECT_EQ(profile.Get(k.section, k.key, "<default>", k.maxChars),
                  GetPrivateProfileString(k.section, k.key, "<default>", k.maxChars, file_))
            << k.section << " " << k.key;
    }
    // Of two equal keys the first wins, 12 and not 13.
    EXPECT_EQ(profile.Get("Stundenzeiger", "Rot", "", 9), "12");
    Put("[Stundenzeiger]\r\nRot=99\r\n");
    // Still the old value: the reader does not go back to the file.
    EXPECT_EQ(profile.Get("Stundenzeiger", "Rot", "", 9), "12");
    EXPECT_EQ(ProfileReader(dir_.Path() / "fehlt.ini").Get("a", "b", "abcdef", 3), "abc");
}

TEST_F(ProfileFileTest, WritesKeepEveryOtherByte) {
    const std::string head = "; my settings\r\n[windows]\r\nload= a.exe \r\nrun=b\r\n\r\n";
    const std::string tail = "[Colors]\nBackground=0 128 128\n";
    // CRLF in the head and bare LF in the tail show up a write that evens out line ends.
    Put(head + tail);

    // Replacing a key keeps its spelling in the file and everything around it.
    ASSERT_TRUE(WritePrivateProfileString("WINDOWS", "LOAD", "x.exe y.exe ", file_));
    EXPECT_EQ(Bytes(), "; my settings\r\n[windows]\r\nload=x.exe y.exe \r\nrun=b\r\n\r\n" + tail);

    // A new key goes after the section's last non-blank line.
    ASSERT_TRUE(WritePrivateProfileString("windows", "device", "none", file_));
    EXPECT_EQ(
        Bytes(),
        "; my settings\r\n[windows]\r\nload=x.exe y.exe \r\nrun=b\r\ndevice=none\r\n\r\n" + tail);

    // A new key in the last section, whose last line has LF only.
    ASSERT_TRUE(WritePrivateProfileString("colors", "Window", "1 2 3", file_));
    // The added line ends in CRLF even among LF lines.
    EXPECT_EQ(Bytes(),
              "; my settings\r\n[windows]\r\nload=x.exe y.exe \r\nrun=b\r\ndevice=none\r\n\r\n"
              "[Colors]\nBackground=0 128 128\nWindow=1 2 3\r\n");
}

TEST_F(ProfileFileTest, WriteAfterALastLineWithoutLineEnd) {
    Put("[A]\r\nk=1");
    ASSERT_TRUE(WritePrivateProfileString("A", "j", "2", file_));
    // The unfinished line gets its CRLF first, or the new key would run on as "k=1j=2".
    EXPECT_EQ(Bytes(), "[A]\r\nk=1\r\nj=2\r\n");
    Put("[A]\r\nk=1");
    ASSERT_TRUE(WritePrivateProfileString("B", "j", "2", file_));
    EXPECT_EQ(Bytes(), "[A]\r\nk=1\r\n\r\n[B]\r\nj=2\r\n");
}

TEST_F(ProfileFileTest, ALineBreakInAValueCannotAddLines) {
    ASSERT_TRUE(WritePrivateProfileString("A", "k", "1\r\n[B]\r\nx=2", file_));
    // The value is cut at its first line break, so neither [B] nor x=2 gets into the file.
    EXPECT_EQ(Bytes(), "[A]\r\nk=1\r\n");
}

TEST_F(ProfileFileTest, CreatesTheDirectoryAndWritesThroughLinks) {
    const auto nested = dir_.Path() / "config" / "klockwarden" / "WIN.INI";
    ASSERT_TRUE(WriteProfileString("WINDOWS", "LOAD", "", nested.parent_path()));
    EXPECT_EQ(ReadFileText(nested), "[WINDOWS]\r\nLOAD=\r\n");
    // The default "x" would show if the key were absent, so "" proves a stored empty value.
    EXPECT_EQ(GetProfileString("windows", "load", "x", 255, nested.parent_path()), "");

    const auto link = dir_.Path() / "link.ini";
    std::filesystem::create_symlink(nested, link);
    // A plain rename onto the link would replace the link itself, so the write has to reach the
    // file behind it.
    ASSERT_TRUE(WritePrivateProfileString("windows", "load", "a ", link));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFileText(nested), "[WINDOWS]\r\nLOAD=a \r\n");
}

TEST_F(ProfileFileTest, AFailedWriteIsReportedAndLeavesNoTraces) {
    // The target is a directory: the rename fails and the temporary file goes again.
    std::filesystem::create_directory(file_);
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "2", file_));
    EXPECT_TRUE(std::filesystem::is_directory(file_));
    // One entry is the directory itself; a temporary file left behind would make two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()),
                            std::filesystem::directory_iterator()),
              1);
    // A directory of the path is a file.
    const auto blocked = dir_.Path() / "plain";
    std::ofstream(blocked) << "x";
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "2", blocked / "WIN.INI"));
    EXPECT_EQ(ReadFileText(blocked), "x");
}

}  // namespace
}  // namespace klw
