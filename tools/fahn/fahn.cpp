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
#include "arc/masks.h"
#include "arc/text_forms.h"
#include "code_page_437.h"
#include "console.h"
#include "dir_search.h"
#include "drives.h"
#include "keyboard.h"
#include "parameters.h"
#include "tree_walk.h"

namespace fahn {
namespace {

using dos::Console;
using dos::Text;

// The help text, code page 437 (0x81 ü, 0x84 ä): the title and the lines after the version.
constexpr std::string_view kHelpTitle = "FAHN   FAHNdung Nach Dateien";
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
    "",
    "Ein Programm der Klockwarden-Suite,",
    "geschrieben und gepflegt vom Klockwarden-Projekt.",
    "",
    "Freie Software: Benutzen, Kopieren und Weitergeben sind erlaubt.",
    "Sie wird ohne jede Gew\x84hr f\x81r Fehlerfreiheit geliefert.",
};
// What the help and the version line show.
constexpr dos::ProgramTexts kTexts{"FAHN", "3.1b", kHelpTitle, kHelpLines};

constexpr std::string_view kPauseText = "Unterbrochen, Tastendruck f\x81r weiter...";

// Program state from the command line.
struct Settings {
    std::string StartDir;
    std::string MaskList;
    bool AllDrives = false;
    std::string DriveList;
    bool JumpMode = false;
};

// A find: a file, or a member inside the archive file.
struct FindName {
    std::string_view file;
    const arc::ArcEntry* member = nullptr;
};

void PrintHelp(Console& out) {
    dos::PutHelpText(out, kTexts);
}

void PrintMethods(Console& out) {
    arc::ListSfxTable([&out](std::string_view line) { out.PutLine(line); });
}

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

std::string MemberDosName(const arc::ArcEntry& member) {
    return member.NameIsUtf8 ? dos::Cp437FromUtf8(member.Name, '\x7F') : member.Name;
}

// What the walk's reading threads find out about a file for the search: the details of a file
// whose name matches, the matching members of an archive.
struct FileFound : dos::FileResult {
    explicit FileFound(dos::ResultBudget& budget) : members(budget) {}

    // A matching member, and whether other members came before it since the previous one: the
    // search asks for keys before every member.
    struct Member {
        arc::ArcEntry entry;
        bool after_others = false;
    };

    bool name_found = false;  // the name matches and the file is there: its size and stamp
    std::int64_t size = 0;
    std::uint32_t stamp = 0;
    dos::HeldList<Member> members;
    bool others_at_end = false;
    bool read_later = false;  // more finds than may be held: the search reads the archive itself
};

constexpr unsigned kNameMatches = 1;
constexpr unsigned kMayBeArchive = 2;
// Members found ahead of the search that may be held at once.
constexpr std::int64_t kHeldMembers = 1 << 16;

class FinderWork : public dos::FileWork {
  public:
    explicit FinderWork(const Settings& settings)
        : masks_(settings.MaskList), allowed_(arc::AllowedKinds()), sfx_(arc::SfxKinds()) {}

    unsigned Interest(std::string_view dir, std::string_view name) override {
        unsigned interest = Matches(dos::DosNameFromHost(name)) ? kNameMatches : 0;
        if (allowed_ != arc::kNoKinds && arc::MayBeArchive(std::string(dir).append(name))) {
            interest |= kMayBeArchive;
        }
        return interest;
    }

    // Reading an archive's headers costs about as much as eight status calls.
    unsigned Cost(unsigned interest) const override {
        return (interest & kMayBeArchive) != 0 ? 8 : 1;
    }

    std::unique_ptr<dos::FileReader> NewReader() override;

    bool Matches(const std::string& dos_name) const { return arc::MatchMaskList(masks_, dos_name); }
    arc::KindSet allowed() const { return allowed_; }
    arc::KindSet sfx() const { return sfx_; }
    dos::ResultBudget& budget() { return budget_; }

  private:
    const std::string masks_;
    const arc::KindSet allowed_;
    const arc::KindSet sfx_;
    dos::ResultBudget budget_{kHeldMembers};
};

// Finds a file's details and an archive's matching members ahead of the search, on one thread.
class FinderReader : public dos::FileReader {
  public:
    explicit FinderReader(FinderWork& work) : work_(work) {
        arc::SetAllowedKinds(work.allowed());
        arc::SetSfxKinds(work.sfx());
    }

    std::unique_ptr<dos::FileResult> Read(int dir_fd, std::string_view name,
                                          const std::string& path, unsigned interest) override {
        auto found = std::make_unique<FileFound>(work_.budget());
        if ((interest & kNameMatches) != 0) {
            if (const auto details = dos::ReadFileDetails(dir_fd, name)) {
                found->name_found = true;
                found->size = static_cast<std::int64_t>(details->size);
                found->stamp = arc::DosStampFromUnixTime(details->modified);
            }
        }
        if ((interest & kMayBeArchive) != 0) {
            ReadMembers(dir_fd, name, path, *found);
        }
        return found;
    }

  private:
    void ReadMembers(int dir_fd, std::string_view name, const std::string& path, FileFound& found) {
        arc::ArcEntry member;
        arc::OpenArchiveAt(dir_fd, name, path, member);
        bool others = false;
        while (arc::ArcError() == arc::kArcOk) {
            if (!member.Name.empty() && work_.Matches(MemberDosName(member))) {
                if (!found.members.Add({member, others})) {
                    found.read_later = true;
                    found.members.Clear();
                    break;
                }
                others = false;
            } else {
                others = true;
            }
            arc::NextEntry(member);
        }
        found.others_at_end = others;
        arc::CloseArchive();
    }

    FinderWork& work_;
};

std::unique_ptr<dos::FileReader> FinderWork::NewReader() {
    return std::make_unique<FinderReader>(*this);
}

class Finder {
  public:
    Finder(Console& out, dos::Keyboard& keyboard, const Settings& settings)
        : out_(out), keyboard_(keyboard), settings_(settings), work_(settings) {}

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
    bool Stopped() const { return abort_ || ended_; }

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
                if (found->read_later) {
                    SearchArchive(entry.name);
                } else {
                    PrintMembers(entry.name, *found);
                }
            }
        }
    }

    // The members found ahead, with the keys asked for as if each member were read now.
    void PrintMembers(std::string_view name, const FileFound& found) {
        for (const FileFound::Member& m : found.members) {
            if (m.after_others) {
                if (Stopped()) {
                    return;
                }
                PollKeys();
            }
            if (Stopped()) {
                return;
            }
            PollKeys();
            PrintMember(name, m.entry);
            if (ended_) {
                return;
            }
        }
        if (found.others_at_end && !Stopped()) {
            PollKeys();
        }
    }

    void SearchArchive(std::string_view name) {
        const std::string path = walk_->path() + std::string(name);
        arc::ArcEntry member;
        arc::OpenArchiveAt(walk_->DirectoryHandle(), name, path, member);
        while (arc::ArcError() == arc::kArcOk && !Stopped()) {
            PollKeys();
            if (!member.Name.empty() && work_.Matches(MemberDosName(member))) {
                PrintMember(name, member);
            }
            if (ended_) {
                break;
            }
            arc::NextEntry(member);
        }
        arc::CloseArchive();
    }

    void PrintMember(std::string_view name, const arc::ArcEntry& member) {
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
        std::size_t shown = out_.Columns(n.file, Text::Host);
        out_.Put(n.file, Text::Host);
        if (n.member != nullptr) {
            const Text kind = n.member->NameIsUtf8 ? Text::Utf8 : Text::Dos;
            out_.Put("<");
            out_.Put(n.member->Name, kind);
            out_.Put(">");
            shown += 2 + out_.Columns(n.member->Name, kind);
        }
        if (shown < 24) {
            out_.Put(std::string(24 - shown, ' '));
        }
        return shown >= 24;
    }

    void PrintFind(const FindName& n, std::int64_t size, std::uint32_t stamp) {
        const arc::UnpackedStamp s = arc::UnpackStamp(stamp);
        out_.Put("    ");
        const bool filled = PutFindName(n);
        out_.PutNumber(std::to_string(size), 10, !filled);
        out_.Put("  ");
        out_.Put(arc::DatePicture("dd.mm.yy", s.Day, s.Month, s.Year));
        out_.Put("  ");
        out_.Put(arc::TimePicture("hh:mm", arc::TimeOfDay(s.Hour, s.Minute, 0)));
        if (settings_.JumpMode) {
            out_.Put("  Jump?");
            out_.Flush();
            const int key = keyboard_.ReadKey();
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
        keyboard_.ReadKey();
        keyboard_.DiscardKeys();
        out_.CarriageReturn();
        out_.ClearToLineEnd();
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
    bool any_mask = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view parameter = argv[i];
        if (dos::AnswerLongOption(out, kTexts, parameter)) {
            return false;
        }
        if (dos::IsSwitch(parameter)) {
            switch (parameter.size() < 2 ? '\0' : arc::UpcaseChar(parameter[1])) {
                case '?':
                case 'H':
                    PrintHelp(out);
                    return false;
                case 'S':
                    arc::SetSfxKinds(arc::kAllKinds);
                    break;
                case 'N':
                    arc::SetAllowedKinds(arc::kNoKinds);
                    break;
                case 'J':
                    settings.JumpMode = true;
                    break;
                case 'A':
                    settings.AllDrives = true;
                    settings.DriveList = dos::EnumerateDrives();
                    break;
                case 'M':
                    PrintMethods(out);
                    return false;
                default:
                    break;
            }
            continue;
        }
        const dos::MaskParameter mask = dos::SplitMaskParameter(parameter);
        settings.StartDir = mask.dir;
        dos::AppendMask(settings.MaskList, mask.mask);
        any_mask = true;
    }
    if (!any_mask) {
        PrintHelp(out);
        return false;
    }
    if (settings.StartDir.empty()) {
        settings.StartDir = dos::DriveRoot(dos::CurrentDrive());
    }
    return true;
}

int Run(int argc, char** argv) {
    Console out(dos::OutputFormFromLocale());
    arc::SetAllowedKinds(arc::kAllKinds);
    arc::SetSfxKinds(arc::kNoKinds);
    Settings settings;
    if (!ReadParameters(argc, argv, settings, out)) {
        return 0;
    }
    dos::Keyboard keyboard;
    Finder finder(out, keyboard, settings);
    if (settings.AllDrives) {
        for (const char drive : settings.DriveList) {
            finder.SearchRoot(dos::DriveRoot(drive));
            if (finder.ended()) {
                break;
            }
        }
    } else {
        finder.SearchRoot(settings.StartDir);
    }
    return 0;
}

}  // namespace
}  // namespace fahn

int main(int argc, char** argv) {
    return fahn::Run(argc, argv);
}
