// FAHN, the file finder: searches a tree for files and archive members matching name masks.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "arc/archive.h"
#include "arc/kinds.h"
#include "arc/text_forms.h"
#include "archive_work.h"
#include "code_page_437.h"
#include "command_line.h"
#include "console.h"
#include "dir_search.h"
#include "drives.h"
#include "keyboard.h"
#include "stamp_text.h"
#include "tree_walk.h"

namespace fahn {
namespace {

using dos::Console;
using dos::Text;

// The lines of the help text after the version line, code page 437 (0x81 ü).
constexpr std::string_view kHelpLines[] = {
    "",
    "FAHN sucht nach allen Dateien, die einer \x81"
    "bergebenen Maske entsprechen.",
    "FAHN sucht in Archiven (ZIP, ZOO, ARC, LZH, ARJ, PAK, SQZ).",
    "FAHN sucht auf Anforderung auch in einer Vielzahl bekannter SFX-Files.",
    "",
    "Kommandozeile: FAHN <Dateimaske> .. <Dateimaske> [-Schalter]",
    "",
    "Schalter : -s SFX         in SFX's suchen",
    "           -n Not Archiv  nicht in Archiven+SFX's suchen",
    "           -a All         auf allen Platten ab C rekursiv suchen",
    "           -j Jump        Sprung in Fund-Verzeichnis",
    "           -m Methoden    Listet bekannte Archivtypen.",
};
// What the help and the version line show; the suite's lines end the help.
constexpr dos::ProgramTexts kTexts{"FAHN", "3.1b", "FAHN   FAHNdung Nach Dateien", kHelpLines};

constexpr std::string_view kPauseText = "Unterbrochen, Tastendruck f\x81r weiter...";

// Program state from the command line.
struct Settings {
    tools::CommandLine line;  // StartDir, MaskList, AllDrives, DriveList, SfxKinds, AllowedKinds
    bool JumpMode = false;
};

// A find: a file, or a member inside the archive file.
struct FindName {
    std::string_view file;
    const arc::ArcEntry* member = nullptr;
};

// Writes the whole text into the file; a relative name is taken in the directory `dir_fd`.
void WriteJumpFile(int dir_fd, const char* name, const std::string& text) {
    const int fd = openat(dir_fd, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    close(fd);
}

// Makes the directory of the walk's handle current (so that no path length limits the jump)
// and, when FAHN_JUMP_FILE names a file, writes its full path there (no line end, so that any
// directory name survives) for the shell function to change to. A relative FAHN_JUMP_FILE names
// a file of the directory FAHN was started in, which is therefore held open across the change.
void Jump(int dir_fd) {
    const char* jump_file = std::getenv("FAHN_JUMP_FILE");
    const bool tell = jump_file != nullptr && *jump_file != '\0';
    const int start_dir = tell ? open(".", O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
    if (dir_fd >= 0 && fchdir(dir_fd) == 0 && tell) {
        WriteJumpFile(start_dir, jump_file, dos::CurrentDirectory());
    }
    if (start_dir >= 0) {
        close(start_dir);
    }
}

// The member's whole name in code page 437, as the masks see it: a name is matched whole, so
// that a find is never missed because its shown name was cut to 12 characters.
std::string MemberDosName(const arc::ArcEntry& member) {
    std::string whole = arc::WholeName(member);
    if (member.NameIsUtf8) {
        whole = dos::Cp437FromUtf8(whole, '\x7F');
    }
    return whole;
}

// What the walk's reading threads find out about a file for the search: the details of a file
// whose name matches, the matching members of an archive.
struct FileFound : tools::HeldArchive {
    using HeldArchive::HeldArchive;

    bool name_found = false;  // the name matches and the file is there: its size and stamp
    std::int64_t size = 0;
    std::uint32_t stamp = 0;
};

constexpr unsigned kNameMatches = 1;
constexpr unsigned kMayBeArchive = 2;

// Every file: its details when its name matches, the members of an archive whose names match.
class FinderWork : public tools::ArchiveWork {
  public:
    explicit FinderWork(const tools::CommandLine& line) : ArchiveWork(line.MaskList, line.Kinds) {}

    unsigned Interest(std::string_view dir, std::string_view name) override {
        unsigned interest = Matches(dos::DosNameFromHost(name)) ? kNameMatches : 0;
        if (MayBeArchive(dir, name)) {
            interest |= kMayBeArchive;
        }
        return interest;
    }

    unsigned Cost(unsigned interest) const override {
        return (interest & kMayBeArchive) != 0 ? tools::kArchiveReadCost : 1;
    }

    std::unique_ptr<dos::FileResult> Read(arc::ArchiveReader& reader, const tools::FileAt& file,
                                          unsigned interest) override {
        auto found = std::make_unique<FileFound>(budget());
        if ((interest & kNameMatches) != 0) {
            if (const auto details = dos::ReadFileDetails(file.dir_fd, file.name)) {
                found->name_found = true;
                found->size = static_cast<std::int64_t>(details->size);
                found->stamp = arc::DosStampFromUnixTime(details->modified);
            }
        }
        if ((interest & kMayBeArchive) != 0) {
            ReadAhead(reader, file, *found);
        }
        return found;
    }

    bool Keeps(const arc::ArcEntry& member) const override {
        return !member.Name.empty() && Matches(MemberDosName(member));
    }
};

class Finder : private tools::MemberVisitor {
  public:
    Finder(Console& out, dos::Keyboard& keyboard, const Settings& settings)
        : out_(out), keyboard_(keyboard), settings_(settings), work_(settings.line) {}

    // One search root: starts with Abort false.
    void SearchRoot(const std::string& root) {
        abort_ = false;
        last_heading_.reset();
        dos::TreeWalk walk(root, work_, dos::WalkOptions{true, dos::DefaultWalkThreads()});
        walk_ = &walk;
        SearchTree();
        walk_ = nullptr;
    }

    // A yes to a jump prompt ends the program.
    bool ended() const { return ended_; }

  private:
    // Esc, a jump, or an output that takes nothing more.
    bool Stopped() const { return abort_ || ended_ || out_.failed(); }

    // Waits for a key; what waits for it is shown again after a stop and fg.
    int ReadKey() {
        return keyboard_.ReadKey([this] { out_.ShowOpenLineAgain(); });
    }

    void PollKeys() {
        if (keyboard_.KeyPressed()) {
            CheckKeys();
        }
    }

    // The walk gives the entries of each directory in order, a subdirectory's tree at its place.
    void SearchTree() {
        dos::WalkEntry entry;
        while (!Stopped() && walk_->Next(entry)) {
            PollKeys();
            if (entry.directory) {
                if (!Stopped()) {
                    walk_->Enter();
                }
                continue;
            }
            const auto* found = static_cast<const FileFound*>(entry.result.get());
            if (found == nullptr) {
                continue;
            }
            if (found->name_found) {
                PrintHeading();
                PrintFind(FindName{entry.name}, found->size, found->stamp);
            }
            if (!Stopped()) {
                work_.VisitMembers(*found, *walk_, entry.name, *this);
            }
        }
    }

    // The keys are asked for before each member of an archive, as the search goes on.
    bool GoesOn() override { return !Stopped(); }
    void BeforeMember() override { PollKeys(); }

    void Member(std::string_view name, const arc::ArcEntry& member) override {
        PrintHeading();
        PrintFind(FindName{name, &member}, member.OrigSize, member.Stamp);
    }

    // The heading stands before a directory's first find and again whenever the finds of another
    // directory (a subdirectory's) were printed since, so that no find stands under a heading
    // that is not its directory's.
    void PrintHeading() {
        if (last_heading_ == walk_->directory_number()) {
            return;
        }
        last_heading_ = walk_->directory_number();
        out_.EndLine();
        out_.Put(walk_->path(), Text::Host);
        out_.EndLine();
    }

    // Writes the name padded to 24 columns; whether it filled them.
    bool PutFindName(const FindName& n) {
        std::size_t shown = out_.Put(n.file, Text::Host);
        if (n.member != nullptr) {
            shown += out_.Put("<");
            shown += out_.Put(n.member->Name, n.member->NameIsUtf8 ? Text::Utf8 : Text::Dos);
            shown += out_.Put(">");
        }
        out_.PadFrom(shown, 24);
        return shown >= 24;
    }

    void PrintFind(const FindName& n, std::int64_t size, std::uint32_t stamp) {
        out_.Put("    ");
        const bool filled = PutFindName(n);
        out_.PutNumber(std::to_string(size), 10, !filled);
        out_.Put("  ");
        out_.Put(tools::DateText(stamp));
        out_.Put("  ");
        out_.Put(tools::TimeText(stamp));
        if (settings_.JumpMode) {
            out_.Put("  Jump?");
            out_.Flush();
            const int key = ReadKey();
            const char answer = arc::UpcaseChar(static_cast<char>(key));
            if (answer == 'J' || answer == 'Y') {
                out_.Put(" ");
                out_.Put(std::string(1, static_cast<char>(key)));
                out_.Flush();
                Jump(walk_->DirectoryHandle());
                ended_ = true;
                return;
            }
        }
        out_.EndLine();
    }

    void CheckKeys() {
        while (keyboard_.KeyPressed()) {
            const int key = keyboard_.ReadKey();
            if (key == dos::kEscape) {
                abort_ = true;
            } else if (key == dos::kExtended) {
                // The second half of the extended key is read next, and pauses.
            } else {
                Pause();
            }
        }
    }

    void Pause() {
        // The waiting keys go before the message shows, so that a key pressed as soon as it
        // shows is the one that goes on.
        keyboard_.DiscardKeys();
        out_.Put(kPauseText);
        out_.Flush();
        ReadKey();
        keyboard_.DiscardKeys();
        out_.ClearLine();
        out_.Flush();  // the message goes as soon as the key is pressed
    }

    Console& out_;
    dos::Keyboard& keyboard_;
    const Settings& settings_;
    FinderWork work_;
    dos::TreeWalk* walk_ = nullptr;
    std::optional<std::uint64_t> last_heading_;  // the directory whose heading was printed last
    bool abort_ = false;
    bool ended_ = false;
};

// Reads the parameters; false when the program ends here (help, version, methods list). Without
// any mask parameter nothing could be found, so the help stands in for a walk that would print
// nothing.
bool ReadParameters(int argc, char** argv, Settings& settings, Console& out) {
    // Besides -?, -m and -a, which both programs have.
    const tools::ProgramSwitch switches[] = {
        {'S', [](tools::CommandLine& line) { line.Kinds.SfxKinds = arc::kAllKinds; }},
        {'N', [](tools::CommandLine& line) { line.Kinds.AllowedKinds = arc::kNoKinds; }},
        {'J', [&settings](tools::CommandLine&) { settings.JumpMode = true; }},
    };
    const tools::CommandLineRules rules{kTexts, switches, tools::StartDirRule::LastMaskParameter};
    if (!tools::ReadCommandLine(argc, argv, rules, settings.line, out)) {
        return false;
    }
    if (!settings.line.AnyMask) {
        tools::PutHelp(out, kTexts);
        return false;
    }
    if (settings.line.StartDir.empty()) {
        settings.line.StartDir = dos::DriveRoot(dos::CurrentDrive());
    }
    return true;
}

int Run(int argc, char** argv) {
    Console out(dos::OutputFormFromLocale());
    Settings settings;
    if (ReadParameters(argc, argv, settings, out)) {
        dos::Keyboard keyboard;
        Finder finder(out, keyboard, settings);
        for (const std::string& root : tools::SearchRoots(settings.line)) {
            finder.SearchRoot(root);
            if (finder.ended() || out.failed()) {
                break;
            }
        }
    }
    return dos::FinishOutput(out, "fahn");
}

}  // namespace
}  // namespace fahn

int main(int argc, char** argv) {
    return fahn::Run(argc, argv);
}
