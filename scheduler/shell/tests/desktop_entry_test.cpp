// The two desktop entries: the menu's (installed to share/applications) and the autostart entry
// the program writes. Both follow the desktop entry conventions and say the same about the
// program; desktop-file-validate checks them when it is installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "autostart_entry.h"
#include "temp_dir.h"

namespace klw {
namespace {

// Splits at the first '=', so a value may contain more of them. Group headers such as "[Desktop
// Entry]" have no '=' and drop out, and a key that occurs twice keeps its last value.
std::map<std::string, std::string> Keys(const std::string& text) {
    std::map<std::string, std::string> keys;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        // The order matters: front() is undefined on an empty line, and a line with an '=' cannot
        // be empty.
        if (equals != std::string::npos && line.front() != '#') {
            keys[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return keys;
}

// A file that cannot be opened gives an empty string, which the caller has to check for.
std::string MenuEntry() {
    std::ifstream in(KLW_DESKTOP_ENTRY, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DesktopEntry, BothEntriesSayTheSameInEnglishAndGerman) {
    const std::string autostart = AutostartEntryText("/usr/bin/klockwrd");
    const std::string menu = MenuEntry();
    ASSERT_FALSE(menu.empty());
    const struct {
        const char* key;
        const char* value;
    } shared[] = {
        {"Type", "Application"},
        {"Name", "Klockwarden"},
        {"GenericName", "Scheduler"},
        {"GenericName[de]", "Zeitplaner"},
        {"Comment", "Starts programs and shows messages at set times"},
        {"Comment[de]", "Startet Programme und zeigt Nachrichten zu festen Zeiten"},
        {"Icon", "klockwrd"},
        {"Terminal", "false"},
    };
    for (const auto& [text, where] : {std::pair{autostart, "autostart"}, std::pair{menu, "menu"}}) {
        const auto keys = Keys(text);
        for (const auto& key : shared) {
            // Stops here on a missing key, because at() below would throw instead of naming the
            // entry and the key.
            ASSERT_TRUE(keys.count(key.key)) << where << ": " << key.key;
            EXPECT_EQ(keys.at(key.key), key.value) << where << ": " << key.key;
        }
    }
    // Exec is not among the shared keys: the menu entry relies on the search path, while the
    // autostart entry carries the full path it was given.
    EXPECT_EQ(Keys(menu).at("Exec"), "klockwrd");
    EXPECT_EQ(Keys(autostart).at("Exec"), "/usr/bin/klockwrd");
}

// No output at all: neither errors nor warnings nor hints.
TEST(DesktopEntry, DesktopFileValidateFindsNothing) {
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils)";
    }
    const testing::TempDir dir;
    const std::string autostart = (dir.Path() / "klockwrd.desktop").string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the validator reads it. The blank in the path makes the Exec line need quoting.
    std::ofstream(autostart, std::ios::binary) << AutostartEntryText("/opt/Mein Ordner/klockwrd");
    for (const std::string& file : {std::string(KLW_DESKTOP_ENTRY), autostart}) {
        // Standard error is joined to the pipe so that the check for empty output covers it too.
        const std::string command = "desktop-file-validate '" + file + "' 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char chunk[512];
        while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
            output += chunk;
        }
        // pclose waits for the command and returns its status; the loop has read to the end by
        // then, so the command cannot be stuck on a full pipe.
        EXPECT_EQ(::pclose(pipe), 0) << file;
        EXPECT_EQ(output, "") << file;
    }
}

}  // namespace
}  // namespace klw
