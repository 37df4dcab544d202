#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

namespace klw {

// The program start of the original platform on Linux. The command line (code page 1252, taken
// to UTF-8 for the file system) is split into words at blanks, double quotes grouping words; the
// first word is the program, looked up on PATH when it has no slash. It is started detached, in
// a session of its own with its standard streams on /dev/null, and never through a shell. The
// show mode cannot be passed on to a Linux program and is not used.
//
// Results: kProgramStarted when the program runs; else 2 program file missing, 3 a directory of
// its path missing, 11 not executable or not a program, 0 out of memory or processes, and
// 1, 7, 8, 9, 16, 31 for the rarer errors (docs/PROGRAM_START.md).
class LinuxProgramStarter : public ProgramStarter {
  public:
    unsigned Start(std::string_view commandLine, int showMode) override;
};

inline constexpr unsigned kProgramStarted = 33;

// The words of a command line: blanks (space, tab) separate words outside double quotes; the
// quotes themselves are dropped, and "" is an empty word. An unclosed quote runs to the end.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The failure code for the error of starting `program` (a path, as given to execve).
unsigned StartFailureCode(int error, const std::string& program);

}  // namespace klw
