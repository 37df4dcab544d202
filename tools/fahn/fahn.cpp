// FAHN, the file finder: searches a tree for files and archive members matching name masks.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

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
    const std::string& file;
    const arc::ArcEntry* member = nullptr;
};

void PrintHelp(Console& out) {
    dos::PutHelpText(out, kTexts);
}

void PrintMethods(Console& out) {
    arc::ListSfxTable([&out](std::string_view line) { out.PutLine(line); });
}

// The directory a jump ends in: p without its trailing "/", a root directory as it is.
std::string JumpTarget(const std::string& p) {
    if (p.size() > 1 && p.back() == '/') {
        return p.substr(0, p.size() - 1);
    }
    return p;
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

// Makes the directory current and, when FAHN_JUMP_FILE names a file, writes its full path there
// (no line end, so that any directory name survives) for the shell function to change to. A
// relative FAHN_JUMP_FILE names a file of the directory FAHN was started in, which is therefore
// held open across the change.
void Jump(const std::string& dir) {
    const char* jump_file = std::getenv("FAHN_JUMP_FILE");
    const bool tell = jump_file != nullptr && *jump_file != '\0';
    const int start_dir = tell ? open(".", O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
    if (dos::ChangeDirectory(dir) && tell) {
        WriteJumpFile(start_dir, jump_file, dos::CurrentDirectory());
    }
    if (start_dir >= 0) {
        close(start_dir);
    }
}

class Finder {
  public:
    Finder(Console& out, dos::Keyboard& keyboard, const Settings& settings)
        : out_(out), keyboard_(keyboard), settings_(settings) {}

    // One search root: starts with Abort false.
    void SearchRoot(const std::string& root) {
        abort_ = false;
        SearchTree(root);
    }

    // A yes to a jump prompt ends the program.
    bool ended() const { return ended_; }

  private:
    bool Stopped() const { return abort_ || ended_; }

    void SearchTree(const std::string& p) {
        dos::DirSearch search(p);
        dos::DirEntry entry;
        while (!Stopped() && search.Next(entry)) {
            if (keyboard_.KeyPressed()) {
                CheckKeys();
            }
            if (entry.directory) {
                SearchTree(p + entry.name + "/");
                continue;
            }
            if (Matches(dos::DosNameFromHost(entry.name))) {
                if (const auto details = dos::ReadFileDetails(p + entry.name)) {
                    PrintHeading(p);
                    PrintFind(FindName{entry.name}, p, static_cast<std::int64_t>(details->size),
                              arc::DosStampFromUnixTime(details->modified));
                }
            }
            if (!Stopped()) {
                SearchArchive(entry.name, p);
            }
        }
    }

    void SearchArchive(const std::string& name, const std::string& p) {
        // With no kind allowed, no file can open as an archive: the call would only cost a
        // file open per file.
        if (arc::AllowedKinds() == arc::kNoKinds) {
            return;
        }
        arc::ArcEntry member;
        arc::OpenArchive(p + name, member);
        while (arc::ArcError() == arc::kArcOk && !Stopped()) {
            if (keyboard_.KeyPressed()) {
                CheckKeys();
            }
            if (!member.Name.empty() && Matches(MemberDosName(member))) {
                PrintHeading(p);
                PrintFind(FindName{name, &member}, p, member.OrigSize, member.Stamp);
            }
            if (ended_) {
                break;
            }
            arc::NextEntry(member);
        }
        arc::CloseArchive();
    }

    static std::string MemberDosName(const arc::ArcEntry& member) {
        return member.NameIsUtf8 ? dos::Cp437FromUtf8(member.Name, '\x7F') : member.Name;
    }

    bool Matches(const std::string& dos_name) const {
        return arc::MatchMaskList(settings_.MaskList, dos_name);
    }

    // The heading stands before a directory's first find and again whenever the finds of another
    // directory (a subdirectory's) were printed since, so that no find stands under a heading
    // that is not its directory's.
    void PrintHeading(const std::string& p) {
        if (last_heading_ == p) {
            return;
        }
        last_heading_ = p;
        out_.EndLine();
        out_.Put(p, Text::Host);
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

    void PrintFind(const FindName& n, const std::string& p, std::int64_t size,
                   std::uint32_t stamp) {
        const arc::UnpackedStamp s = arc::UnpackStamp(stamp);
        out_.Put("    ");
        const bool filled = PutFindName(n);
        const std::string digits = std::to_string(size);
        if (filled && digits.size() >= 10) {
            out_.Put(" ");  // a long name pushed the size right: it must not run into it
        }
        out_.PutRight(digits, 10);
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
                Jump(JumpTarget(p));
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
    std::optional<std::string> last_heading_;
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
