/*
 * Checks how a program path is quoted for the Exec line of a desktop entry, then takes one entry
 * through its life in a temporary directory: path, first write, overwrite and removal.
 */
#include "autostart_entry.h"

#include <gtest/gtest.h>

#include "file_write.h"
#include "temp_dir.h"

namespace klw {
namespace {

using testing::TempDir;

TEST(AutostartEntry, QuotesExecArguments) {
    struct {
        const char* path;
        const char* argument;
    } const cases[] = {
        {"/usr/bin/klockwrd", "/usr/bin/klockwrd"},
        {"/home/ute/mein Ordner/klockwrd", "\"/home/ute/mein Ordner/klockwrd\""},
        {"/a$b/k\"l`w\\d", "\"/a\\$b/k\\\"l\\`w\\\\d\""},
        {"/100%/klockwrd", "/100%%/klockwrd"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuoteExecArgument(c.path), c.argument) << c.path;
    }
}

TEST(AutostartEntry, WritesAndRemovesTheEntry) {
    TempDir dir;
    const auto entry = AutostartEntryPath(dir.Path() / "autostart", "/opt/x/klockwrd");
    EXPECT_EQ(entry, dir.Path() / "autostart" / "klockwrd.desktop");

    // The test never makes the autostart directory itself. The blank in the path makes the Exec
    // argument need its quotes.
    ASSERT_TRUE(WriteAutostartEntry(entry, "/opt/my dir/klockwrd"));
    // The Exec value is a string value, so the quoted argument's backslashes double again.
    EXPECT_EQ(ReadFileText(entry),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Klockwarden\n"
              "GenericName=Scheduler\n"
              "GenericName[de]=Zeitplaner\n"
              "Comment=Starts programs and shows messages at set times\n"
              "Comment[de]=Startet Programme und zeigt Nachrichten zu festen Zeiten\n"
              "Icon=klockwrd\n"
              "Exec=\"/opt/my dir/klockwrd\"\n"
              "Terminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");
    // Writes over the existing entry. The one backslash of the path is doubled by the argument
    // quoting and again by the string value, so the file holds four, written as eight in the
    // literal below.
    ASSERT_TRUE(WriteAutostartEntry(entry, "/opt/a\\b/klockwrd"));
    EXPECT_NE(ReadFileText(entry)->find("Exec=\"/opt/a\\\\\\\\b/klockwrd\"\n"), std::string::npos);

    EXPECT_TRUE(RemoveAutostartEntry(entry));
    EXPECT_FALSE(std::filesystem::exists(entry));
    // Removing a missing entry counts as success, so callers need not check for it first.
    EXPECT_TRUE(RemoveAutostartEntry(entry));  // already gone
}

}  // namespace
}  // namespace klw
