// KAZ, the archive lister: finds archives by name masks and lists their members with totals.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "arc/archive.h"
#include "arc/kinds.h"
#include "arc/masks.h"
#include "arc/text_forms.h"
#include "code_page_437.h"
#include "console.h"
#include "drives.h"
#include "parameters.h"
#include "tree_walk.h"

namespace kaz {
namespace {

using dos::Console;
using dos::Text;

// The help text, code page 437 (0x84 ä, 0x81 ü): the title and the lines after the version.
constexpr std::string_view kHelpTitle = "KAZ   KAtalog Zeigen";
constexpr std::string_view kHelpLines[] = {
    "",
    "KAZ  zeigt die Inhalte von Archiven an.",
    "KAZ  zeigt alle Archive (ZIP, ZOO, ARC, LZH, ARJ, PAK, SQZ).",
    "KAZ  zeigt auch eine Vielzahl bekannter SFX-Files an.",
    "",
    "Kommandozeile: KAZ <Dateimaske> .. <Dateimaske> [-Schalter]",
    "",
    "Schalter : -r Rekurse   Auch Unterverzeichnisse durchsuchen",
    "           -s Skip      SFX-Files nicht untersuchen",
    "           -a All       auf allen Platten ab C rekursiv suchen",
    "           -m Methoden  alle bekannten Filetypen ausgeben",
    "           -? Hilfe     diese Hilfe ausgeben",
    "",
    "Bsp.:  KAZ -r e:\\*.zip *.zoo *.arj",
    "       Stellt auf Laufwerk E: alle ZIPs, ZOOs und ARJs dar.",
    "",
    "Ein Programm der Klockwarden-Suite,",
    "geschrieben und gepflegt vom Klockwarden-Projekt.",
    "",
    "Freie Software: Benutzen, Kopieren und Weitergeben sind erlaubt.",
    "Sie wird ohne jede Gew\x84hr f\x81r Fehlerfreiheit geliefert.",
};
// What the help and the version line show.
constexpr dos::ProgramTexts kTexts{"KAZ", "3.1c", kHelpTitle, kHelpLines};

constexpr std::string_view kColumnRule =
    "-----Name------Orginal--Kompress--Verhaelt.------Datum---Zeit-------CRC---";

// Program state from the command line.
struct Settings {
    std::string StartDir;
    std::string MaskList;
    bool Recurse = false;
    bool AllDrives = false;
    std::string DriveList;
};

// Totals over the whole run, wide enough for any tree.
struct Totals {
    std::int64_t TotalOrig = 0;
    std::int64_t TotalPacked = 0;
    std::uint64_t TotalCount = 0;
};

std::string Decimal(std::int64_t value) {
    return std::to_string(value);
}

// One decimal, halves rounded away from zero.
std::string OneDecimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", std::round(value * 10.0) / 10.0);
    return text;
}

void PrintHelp(Console& out) {
    dos::PutHelpText(out, kTexts);
}

void PrintMethods(Console& out) {
    arc::ListSfxTable([&out](std::string_view line) { out.PutLine(line); });
}

// What the walk's reading threads find out about an archive: its kind and members.
struct ArchiveRead : dos::FileResult {
    explicit ArchiveRead(dos::ResultBudget& budget) : members(budget) {}

    bool opened = false;  // the first member could be read: the archive has a heading
    arc::ArcKind kind = arc::kKindNone;
    dos::HeldList<arc::ArcEntry> members;  // those with a name
    bool read_later = false;  // more members than may be held: the lister reads it itself
};

// Members read ahead of the listing that may be held at once.
constexpr std::int64_t kHeldMembers = 1 << 16;

// Reads an archive's members ahead of the listing, on one thread.
class ListerReader : public dos::FileReader {
  public:
    ListerReader(dos::ResultBudget& budget, arc::KindSet allowed, arc::KindSet sfx)
        : budget_(budget) {
        arc::SetAllowedKinds(allowed);
        arc::SetSfxKinds(sfx);
    }

    std::unique_ptr<dos::FileResult> Read(int dir_fd, std::string_view name,
                                          const std::string& path, unsigned) override {
        auto read = std::make_unique<ArchiveRead>(budget_);
        arc::ArcEntry entry;
        arc::OpenArchiveAt(dir_fd, name, path, entry);
        read->opened = arc::ArcError() == arc::kArcOk;
        read->kind = entry.Kind;
        while (arc::ArcError() == arc::kArcOk) {
            if (!entry.Name.empty() && !read->members.Add(entry)) {
                read->read_later = true;
                break;
            }
            arc::NextEntry(entry);
        }
        arc::CloseArchive();
        return read;
    }

  private:
    dos::ResultBudget& budget_;
};

class ListerWork : public dos::FileWork {
  public:
    explicit ListerWork(const Settings& settings)
        : masks_(settings.MaskList), allowed_(arc::AllowedKinds()), sfx_(arc::SfxKinds()) {}

    unsigned Interest(std::string_view dir, std::string_view name) override {
        return arc::MatchMaskList(masks_, dos::DosNameFromHost(name)) &&
                       arc::MayBeArchive(std::string(dir).append(name))
                   ? 1
                   : 0;
    }

    // Reading an archive's headers costs about as much as eight status calls.
    unsigned Cost(unsigned) const override { return 8; }

    std::unique_ptr<dos::FileReader> NewReader() override {
        return std::make_unique<ListerReader>(budget_, allowed_, sfx_);
    }

  private:
    const std::string masks_;
    const arc::KindSet allowed_;
    const arc::KindSet sfx_;
    dos::ResultBudget budget_{kHeldMembers};
};

class Lister {
  public:
    Lister(Console& out, const Settings& settings)
        : out_(out), settings_(settings), work_(settings) {}

    // The walk gives the entries of each directory in order, with -r a subdirectory's tree at
    // its place; directories are never matched against the masks.
    void ListTree(const std::string& p) {
        dos::TreeWalk walk(p, work_,
                           dos::WalkOptions{settings_.Recurse, dos::DefaultWalkThreads()});
        dos::WalkEntry entry;
        while (walk.Next(entry)) {
            if (entry.directory) {
                walk.Enter();
                continue;
            }
            const auto* read = static_cast<const ArchiveRead*>(entry.result.get());
            if (read == nullptr) {
                continue;
            }
            const std::string path = walk.path() + std::string(entry.name);
            if (read->read_later) {
                ListArchive(walk.DirectoryHandle(), entry.name, path);
                continue;
            }
            if (read->opened) {
                PrintHeading(read->kind, path);
            }
            for (const arc::ArcEntry& member : read->members) {
                HandleEntry(member);
            }
        }
    }

    void PrintTotals() {
        out_.Put(std::string(12, ' '));
        out_.PutRight("--------", 10);
        out_.PutRight("--------", 10);
        out_.PutRight("-----", 8);
        out_.EndLine();
        out_.Put("Gesamt:");
        out_.Put(std::string(6, ' '));
        out_.PutNumber(Decimal(totals_.TotalOrig), 9, true);
        out_.PutNumber(Decimal(totals_.TotalPacked), 10);
        const double ratio = static_cast<double>(totals_.TotalPacked) * 100.0 /
                             (static_cast<double>(totals_.TotalOrig) + 1.0);
        out_.PutNumber(OneDecimal(ratio), 8);
        out_.Put("    ... in insgesamt ");
        out_.Put(std::to_string(totals_.TotalCount));
        out_.Put(" Dateien");
        out_.EndLine();
    }

  private:
    void ListArchive(int dir_fd, std::string_view name, const std::string& path) {
        arc::ArcEntry entry;
        arc::OpenArchiveAt(dir_fd, name, path, entry);
        if (arc::ArcError() == arc::kArcOk) {
            PrintHeading(entry.Kind, path);
        }
        while (arc::ArcError() == arc::kArcOk) {
            HandleEntry(entry);
            arc::NextEntry(entry);
        }
        arc::CloseArchive();
    }

    void PrintHeading(arc::ArcKind kind, const std::string& path) {
        out_.EndLine();
        out_.Put(arc::KindName(kind));
        out_.Put(": ");
        out_.Put(path, Text::Host);
        out_.EndLine();
        out_.Put(kColumnRule);
        out_.EndLine();
    }

    void HandleEntry(const arc::ArcEntry& entry) {
        if (entry.Name.empty()) {
            return;
        }
        totals_.TotalOrig += entry.OrigSize;
        totals_.TotalPacked += entry.PackedSize;
        totals_.TotalCount += 1;
        const std::int64_t orig = entry.OrigSize == 0 ? 1 : entry.OrigSize;
        PrintMemberLine(entry, orig);
    }

    void PrintMemberLine(const arc::ArcEntry& entry, std::int64_t orig) {
        const arc::UnpackedStamp stamp = arc::UnpackStamp(entry.Stamp);
        const double ratio =
            static_cast<double>(entry.PackedSize) * 100.0 / static_cast<double>(orig);
        const Text kind = entry.NameIsUtf8 ? Text::Utf8 : Text::Dos;
        out_.PutPadded(entry.Name, kind, 12);
        out_.PutNumber(Decimal(orig), 10, out_.Columns(entry.Name, kind) < 12);
        out_.PutNumber(Decimal(entry.PackedSize), 10);
        out_.PutNumber(OneDecimal(ratio), 8);
        out_.Put(std::string(6, ' '));
        out_.Put(arc::DatePicture("dd.mm.yy", stamp.Day, stamp.Month, stamp.Year));
        out_.Put(std::string(2, ' '));
        out_.Put(arc::TimePicture("hh:mm", arc::TimeOfDay(stamp.Hour, stamp.Minute, 0)));
        out_.Put(std::string(3, ' '));
        out_.PutRight(arc::HexLong(entry.Crc), 10);
        out_.EndLine();
    }

    Console& out_;
    const Settings& settings_;
    ListerWork work_;
    Totals totals_;
};

// Reads the parameters; false when a switch ended the program (help, version, methods list).
bool ReadParameters(int argc, char** argv, Settings& settings, Console& out) {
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
                case 'R':
                    settings.Recurse = true;
                    break;
                case 'S':
                    arc::SetSfxKinds(arc::kNoKinds);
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
        if (settings.StartDir.empty()) {
            settings.StartDir = mask.dir;
        }
        dos::AppendMask(settings.MaskList, mask.mask);
    }
    if (settings.MaskList.empty() || settings.MaskList == "*") {
        settings.MaskList = "*.$";
    }
    return true;
}

int Run(int argc, char** argv) {
    Console out(dos::OutputFormFromLocale());
    arc::SetAllowedKinds(arc::kAllKinds);
    arc::SetSfxKinds(arc::kAllKinds);
    Settings settings;
    if (!ReadParameters(argc, argv, settings, out)) {
        return 0;
    }
    Lister lister(out, settings);
    if (settings.AllDrives) {
        for (const char drive : settings.DriveList) {
            lister.ListTree(dos::DriveRoot(drive));
        }
    } else {
        lister.ListTree(settings.StartDir);
    }
    lister.PrintTotals();
    return 0;
}

}  // namespace
}  // namespace kaz

int main(int argc, char** argv) {
    return kaz::Run(argc, argv);
}
