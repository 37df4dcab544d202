/*
 * Checks how command line parameters are sorted into switches, long options and file masks, and
 * how masks are gathered into one list. The tests are tables of input and expected result, with
 * near misses beside the matches.
 */
#include "parameters.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace dos {
namespace {

struct SwitchCase {
    std::string parameter;
    bool is_switch;
};

// Length tells a slash switch from a path: "/r" is a switch, "/usr" is not. "//" has two
// characters as well but still counts as no switch.
const SwitchCase kSwitches[] = {
    {"-r", true},    {"-rs", true}, {"-", true},   {"/r", true},     {"/?", true},
    {"/usr", false}, {"/", false},  {"//", false}, {"*.zip", false}, {"", false},
};

TEST(Parameters, SwitchesStartWithDashOrAreSlashAndOneCharacter) {
    for (const SwitchCase& s : kSwitches) {
        EXPECT_EQ(IsSwitch(s.parameter), s.is_switch) << s.parameter;
    }
}

TEST(Parameters, LongOptionsOfLinuxHabit) {
    const std::pair<std::string, LongOption> cases[] = {
        {"--help", LongOption::Help},     {"--version", LongOption::Version},
        {"--HELP", LongOption::None},     {"--hel", LongOption::None},
        {"--versions", LongOption::None}, {"-help", LongOption::None},
        {"--", LongOption::None},         {"help", LongOption::None},
    };
    for (const auto& [parameter, option] : cases) {
        EXPECT_EQ(LongOptionOf(parameter), option) << parameter;
    }
}

struct SplitCase {
    std::string parameter;
    std::string dir;
    std::string mask;
};

// The directory keeps its final slash, so dir and mask can be joined as they are. Backslashes
// separate too and come out as slashes. In the last case the two UTF-8 bytes C3 BC become the
// single DOS code page byte 81.
const SplitCase kSplits[] = {
    {"*.zip", "", "*.zip"},
    {"a/b/*.TXT", "a/b/", "*.TXT"},
    {"e:\\*.zip", "e:/", "*.zip"},
    {".\\-*.BAK", "./", "-*.BAK"},
    {"/srv/ftp/release-1.2.3.zip", "/srv/ftp/", "release-1.2.3.zip"},
    {"dir/", "dir/", ""},
    {"M\xC3\xBCll*", "", "M\x81ll*"},
};

TEST(Parameters, MaskParameterSplitsAtLastSlash) {
    for (const SplitCase& s : kSplits) {
        const MaskParameter split = SplitMaskParameter(s.parameter);
        EXPECT_EQ(split.dir, s.dir) << s.parameter;
        EXPECT_EQ(split.mask, s.mask) << s.parameter;
    }
}

TEST(Parameters, MasksJoinWithSemicolons) {
    std::string list;
    // The list is still empty, so no semicolon is put in front of the first mask.
    AppendMask(list, "*.ZIP");
    AppendMask(list, "-OLD*.ZIP");
    EXPECT_EQ(list, "*.ZIP;-OLD*.ZIP");
}

}  // namespace
}  // namespace dos
