/*
 * Runs ReadCommandLine, SearchRoots and PutHelp as a program would and checks both what they set
 * and the bytes they write. Read builds an argv and a small switch table, lets Written catch the
 * console's output in a temporary file, and returns everything in one Outcome. The tests then
 * compare start directory, masks, switches and output for short parameter lists, including those
 * that end the program.
 */
#include "command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tools {
namespace {

constexpr std::string_view kLines[] = {"", "Zeile"};
// Refers to kLines rather than holding the lines, so kLines has to live as long.
constexpr dos::ProgramTexts kTexts{"T", "1.0", "T  Test", kLines};

// What a test program sets with its own switches.
struct Own {
    bool recurse = false;
};

// Everything one run leaves behind; goes_on is what ReadCommandLine returned.
struct Outcome {
    bool goes_on = false;
    CommandLine line;
    Own own;
    std::string output;  // what the console wrote, DOS bytes
};

// What `write` writes on a console of DOS bytes.
template <typename Write>
std::string Written(Write write) {
    std::FILE* file = std::tmpfile();
    {
        // The inner scope destroys the console before the file is read back, so anything it still
        // writes at its end is caught as well.
        dos::Console out(dos::Encoding::DosBytes, fileno(file));
        write(out);
    }
    std::rewind(file);
    std::string output;
    // An int, because EOF must stay distinct from the byte 0xFF.
    for (int c; (c = std::fgetc(file)) != EOF;) {
        output.push_back(static_cast<char>(c));
    }
    std::fclose(file);
    return output;
}

// `parameters` is taken by value: argv needs writable, null-terminated strings, and the pointers
// from data() stay valid until the function returns.
Outcome Read(std::vector<std::string> parameters, StartDirRule rule) {
    Outcome o;
    // 'R' writes into this Outcome through a captured reference and 'S' into the CommandLine it is
    // given, so both ways a program's switch can store its setting are used.
    const ProgramSwitch switches[] = {
        {'R', [&o](CommandLine&) { o.own.recurse = true; }},
        {'S', [](CommandLine& line) { line.Kinds.SfxKinds = arc::kAllKinds; }},
    };
    // Entry 0 stands for the program's name, which the reading loop skips by starting at 1.
    std::vector<char*> argv{const_cast<char*>("t")};
    for (std::string& p : parameters) {
        argv.push_back(p.data());
    }
    o.output = Written([&](dos::Console& out) {
        o.goes_on = ReadCommandLine(static_cast<int>(argv.size()), argv.data(),
                                    {kTexts, switches, rule}, o.line, out);
    });
    return o;
}

TEST(CommandLine, MaskParametersGiveMasksAndTheStartDirectory) {
    struct Case {
        std::vector<std::string> parameters;
        StartDirRule rule;
        std::string start_dir;
        std::string masks;
    };
    // In the third case the first mask has no directory, so the second one gives it, with its
    // backslash turned into "/". In the fourth the last mask clears "b/" again. The last case
    // begins with a dot, which keeps "-*.BAK" from being taken as a switch.
    const Case cases[] = {
        {{"a/*.zip", "b/*.arj"}, StartDirRule::FirstDirectoryPart, "a/", "*.zip;*.arj"},
        {{"a/*.zip", "b/*.arj"}, StartDirRule::LastMaskParameter, "b/", "*.zip;*.arj"},
        {{"*.zip", "b\\*.arj"}, StartDirRule::FirstDirectoryPart, "b/", "*.zip;*.arj"},
        {{"b/*.arj", "*.zip"}, StartDirRule::LastMaskParameter, "", "*.arj;*.zip"},
        {{"dir/"}, StartDirRule::FirstDirectoryPart, "dir/", ""},
        {{".\\-*.BAK", "*.zip"}, StartDirRule::FirstDirectoryPart, "./", "-*.BAK;*.zip"},
    };
    for (const Case& c : cases) {
        const Outcome o = Read(c.parameters, c.rule);
        EXPECT_TRUE(o.goes_on);
        EXPECT_TRUE(o.line.AnyMask);
        EXPECT_EQ(o.line.StartDir, c.start_dir) << c.parameters[0];
        EXPECT_EQ(o.line.MaskList, c.masks) << c.parameters[0];
        EXPECT_EQ(o.output, "");
    }
}

TEST(CommandLine, SwitchesCountByTheirSecondCharacter) {
    // Neither 'X' nor the second '-' of "--verbose" is in the table, so both parameters pass
    // without effect or output.
    const Outcome o = Read({"-rs", "-x", "--verbose"}, StartDirRule::FirstDirectoryPart);
    EXPECT_TRUE(o.goes_on);
    EXPECT_TRUE(o.own.recurse);
    EXPECT_EQ(o.line.Kinds.SfxKinds, arc::kNoKinds);  // -rs is -r
    EXPECT_FALSE(o.line.AnyMask);
    const Outcome s = Read({"/S"}, StartDirRule::FirstDirectoryPart);
    EXPECT_FALSE(s.own.recurse);
    EXPECT_EQ(s.line.Kinds.SfxKinds, arc::kAllKinds);
    // The 'S' entry changes SfxKinds alone; AllowedKinds keeps its initial value.
    EXPECT_EQ(s.line.Kinds.AllowedKinds, arc::kAllKinds);
}

TEST(CommandLine, AllDrivesStartAtEachRoot) {
    const Outcome o = Read({"-a", "x/*.txt"}, StartDirRule::LastMaskParameter);
    EXPECT_TRUE(o.line.AllDrives);
    EXPECT_EQ(o.line.DriveList, "C");
    // StartDir is "x/" here as well, but SearchRoots does not look at it once AllDrives is set.
    EXPECT_EQ(SearchRoots(o.line), std::vector<std::string>{"/"});
    EXPECT_EQ(SearchRoots(Read({"x/*.txt"}, StartDirRule::LastMaskParameter).line),
              std::vector<std::string>{"x/"});
}

// The help ends with the suite's lines; nothing after a switch that ends the program is read.
TEST(CommandLine, HelpMethodsAndVersionEndTheProgram) {
    // The line under the title has seven bytes, one for each character of "T  Test". The empty
    // line before "Zeile" is the program's own, the one after it the suite's first.
    const std::string help =
        "T  Test\r\n\xCD\xCD\xCD\xCD\xCD\xCD\xCD\r\nVersion 1.0\r\n\r\nZeile\r\n"
        "\r\nEin Programm der Klockwarden-Suite,\r\n"
        "geschrieben und gepflegt vom Klockwarden-Projekt.\r\n\r\n"
        "Freie Software: Benutzen, Kopieren und Weitergeben sind erlaubt.\r\n"
        "Sie wird ohne jede Gew\x84hr f\x81r Fehlerfreiheit geliefert.\r\n";
    // The first two go through ReadSwitch and PutHelp, "--help" through AnswerLongOption; one
    // expected text holds both paths to the same output.
    for (const char* parameter : {"-?", "/h", "--help"}) {
        const Outcome o = Read({"-r", parameter, "-s", "a/*.zip"}, StartDirRule::LastMaskParameter);
        EXPECT_FALSE(o.goes_on) << parameter;
        EXPECT_EQ(o.output, help) << parameter;
        // "-s" and the mask stand after the help parameter, so their settings must still be the
        // initial ones.
        EXPECT_EQ(o.line.Kinds.SfxKinds, arc::kNoKinds) << parameter;
        EXPECT_EQ(o.line.StartDir, "") << parameter;
    }
    EXPECT_EQ(Read({"--version"}, StartDirRule::LastMaskParameter).output, "T Version 1.0\r\n");
    const Outcome methods = Read({"-M"}, StartDirRule::LastMaskParameter);
    EXPECT_FALSE(methods.goes_on);
    // Only the start and the last row of the table are compared: 22 characters at the front, and
    // 41 at the end with the line break counted. Output shorter than 41 bytes would make the
    // second substr throw.
    EXPECT_EQ(methods.output.substr(0, 22), "               Methode");
    EXPECT_EQ(methods.output.substr(methods.output.size() - 41),
              "        PKZip 2.04 SFX   .EXE     15563\r\n");
}

TEST(CommandLine, PutHelpAddsTheSuiteLines) {
    // Called directly, without a command line, so the suite's lines must come from PutHelp itself.
    const std::string output = Written([](dos::Console& out) { PutHelp(out, kTexts); });
    EXPECT_TRUE(output.starts_with("T  Test\r\n"));
    EXPECT_TRUE(
        output.ends_with("Zeile\r\n\r\nEin Programm der Klockwarden-Suite,\r\n"
                         "geschrieben und gepflegt vom Klockwarden-Projekt.\r\n\r\n"
                         "Freie Software: Benutzen, Kopieren und Weitergeben sind erlaubt.\r\n"
                         "Sie wird ohne jede Gew\x84hr f\x81r Fehlerfreiheit geliefert.\r\n"));
}

}  // namespace
}  // namespace tools
