#pragma once

// The command line as both console programs read it: parameters one at a time, in order; a
// switch ("-" or "/" and a letter) counts by its second character, upper-cased; any other
// parameter is a mask parameter, split the DOS way into a directory part and a mask. The
// switches both programs have are read here: "?" and "H" (the help), "M" (the methods list),
// "A" (every drive); a program gives its own as a table.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "arc/kinds.h"
#include "console.h"

namespace tools {

// What the command line of either program sets besides the program's own switches.
struct CommandLine {
    std::string StartDir;
    std::string MaskList;  // the masks joined by ";"
    bool AnyMask = false;  // a mask parameter was given (a directory part alone counts)
    bool AllDrives = false;
    std::string DriveList;
    arc::KindSettings Kinds;  // the library variant's initial settings until a switch sets them
};

// One of a program's own switches: its letter (upper case) and what it sets.
struct ProgramSwitch {
    char letter;
    std::function<void(CommandLine&)> set;
};

// Which mask parameter gives the start directory.
enum class StartDirRule {
    FirstDirectoryPart,  // the first one with a directory part; later ones are ignored
    LastMaskParameter,   // every one, so the last decides, also with an empty directory part
};

struct CommandLineRules {
    const dos::ProgramTexts& texts;  // help_lines: the program's own, before the suite's
    std::span<const ProgramSwitch> switches;
    StartDirRule start_dir;
};

// Writes the program's help text: the title, the version, its own lines and then the lines of
// the suite (its owner and terms of use).
void PutHelp(dos::Console& out, const dos::ProgramTexts& texts);

// Reads the parameters after the program's name into `line`; false when the program ends here
// (the help, the version line or the methods list was written). Unknown switches are ignored.
bool ReadCommandLine(int argc, char** argv, const CommandLineRules& rules, CommandLine& line,
                     dos::Console& out);

// The directories the walk starts in, in order: with AllDrives each drive's root, otherwise
// StartDir.
std::vector<std::string> SearchRoots(const CommandLine& line);

}  // namespace tools
