/*
 * Turns the parameters into a CommandLine and writes the texts that end a program early.
 * ReadCommandLine offers each parameter first to the long options, then to the switches, and takes
 * what is left as a mask; the first one that answers with a text stops the loop. SearchRoots
 * afterwards turns the result into the directories to walk.
 */
#include "command_line.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "arc/text_forms.h"
#include "drives.h"
#include "parameters.h"

namespace tools {

namespace {

enum class Next { Go, End };

// The lines that end the help text of each program of the suite: its owner and its terms of use
// (code page 437: 0x84 ä, 0x81 ü).
constexpr std::array<std::string_view, 6> kSuiteHelpLines = {
    "",
    "Ein Programm der Klockwarden-Suite,",
    "geschrieben und gepflegt vom Klockwarden-Projekt.",
    "",
    "Freie Software: Benutzen, Kopieren und Weitergeben sind erlaubt.",
    "Sie wird ohne jede Gew\x84hr f\x81r Fehlerfreiheit geliefert.",
};

// A program's texts with the suite's lines after its own help lines.
class SuiteTexts {
  public:
    explicit SuiteTexts(const dos::ProgramTexts& own)
        : lines_(own.help_lines.begin(), own.help_lines.end()), texts_(own) {
        // help_lines only views lines_, so it is set after the insert, which may move the
        // elements. A copy would still view the lines of its source, hence the deleted copy
        // operations.
        lines_.insert(lines_.end(), kSuiteHelpLines.begin(), kSuiteHelpLines.end());
        texts_.help_lines = lines_;
    }
    SuiteTexts(const SuiteTexts&) = delete;
    SuiteTexts& operator=(const SuiteTexts&) = delete;

    const dos::ProgramTexts& texts() const { return texts_; }

  private:
    std::vector<std::string_view> lines_;
    dos::ProgramTexts texts_;
};

void PutMethods(dos::Console& out) {
    arc::ListSfxTable([&out](std::string_view line) { out.PutLine(line); });
}

Next ReadSwitch(std::string_view parameter, const CommandLineRules& rules, CommandLine& line,
                dos::Console& out) {
    // A lone "-" has no second character and gives '\0', which none of the cases below takes.
    const char letter = parameter.size() < 2 ? '\0' : arc::UpcaseChar(parameter[1]);
    switch (letter) {
        case '?':
        case 'H':
            PutHelp(out, rules.texts);
            return Next::End;
        case 'M':
            PutMethods(out);
            return Next::End;
        case 'A':
            line.AllDrives = true;
            line.DriveList = dos::EnumerateDrives();
            return Next::Go;
        default:
            break;
    }
    // The program's table comes after the shared letters, so an entry for ?, H, M or A would not
    // be reached.
    const auto own = std::ranges::find(rules.switches, letter, &ProgramSwitch::letter);
    if (own != rules.switches.end()) {
        own->set(line);
    }
    return Next::Go;
}

void ReadMaskParameter(std::string_view parameter, StartDirRule rule, CommandLine& line) {
    const dos::MaskParameter mask = dos::SplitMaskParameter(parameter);
    if (rule == StartDirRule::LastMaskParameter || line.StartDir.empty()) {
        line.StartDir = mask.dir;
    }
    dos::AppendMask(line.MaskList, mask.mask);
    line.AnyMask = true;
}

}  // namespace

void PutHelp(dos::Console& out, const dos::ProgramTexts& texts) {
    // The temporary lives until the call returns, which keeps the viewed lines valid while they
    // are written.
    dos::PutHelpText(out, SuiteTexts(texts).texts());
}

bool ReadCommandLine(int argc, char** argv, const CommandLineRules& rules, CommandLine& line,
                     dos::Console& out) {
    // For the long options only: PutHelp adds the suite's lines itself, so ReadSwitch gets the
    // plain rules.texts, or they would appear twice.
    const SuiteTexts texts(rules.texts);
    for (int i = 1; i < argc; ++i) {
        const std::string_view parameter = argv[i];
        // Asked before IsSwitch, as "--help" begins like a switch too. One it does not answer,
        // such as "--verbose", goes on to ReadSwitch with '-' as its letter.
        if (dos::AnswerLongOption(out, texts.texts(), parameter)) {
            return false;
        }
        if (!dos::IsSwitch(parameter)) {
            ReadMaskParameter(parameter, rules.start_dir, line);
        } else if (ReadSwitch(parameter, rules, line, out) == Next::End) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> SearchRoots(const CommandLine& line) {
    if (!line.AllDrives) {
        return {line.StartDir};
    }
    std::vector<std::string> roots;
    for (const char drive : line.DriveList) {
        roots.push_back(dos::DriveRoot(drive));
    }
    return roots;
}

}  // namespace tools
