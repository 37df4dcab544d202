// KAZ, the archive lister: finds archives by name masks and lists their members with totals.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "arc/archive.h"
#include "arc/kinds.h"
#include "arc/text_forms.h"
#include "archive_work.h"
#include "code_page_437.h"
#include "command_line.h"
#include "console.h"
#include "stamp_text.h"
#include "tree_walk.h"

namespace kaz {
namespace {

using dos::Console;
using dos::Text;

// The lines of the help text after the version line.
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
};
// What the help and the version line show; the suite's lines end the help.
constexpr dos::ProgramTexts kTexts{"KAZ", "3.1c", "KAZ   KAtalog Zeigen", kHelpLines};

constexpr std::string_view kColumnRule =
    "-----Name------Orginal--Kompress--Verhaelt.------Datum---Zeit-------CRC---";

// Program state from the command line.
struct Settings {
    tools::CommandLine line;  // StartDir, MaskList, AllDrives, DriveList, SfxKinds
    bool Recurse = false;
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

// The files whose names match the masks and that can be archives; every member with a name.
class ListerWork : public tools::ArchiveWork {
  public:
    explicit ListerWork(const tools::CommandLine& line) : ArchiveWork(line.MaskList, line.Kinds) {}

    unsigned Interest(std::string_view dir, std::string_view name) override {
        return Matches(dos::DosNameFromHost(name)) && MayBeArchive(dir, name) ? 1 : 0;
    }

    unsigned Cost(unsigned) const override { return tools::kArchiveReadCost; }

    std::unique_ptr<dos::FileResult> Read(arc::ArchiveReader& reader, const tools::FileAt& file,
                                          unsigned) override {
        auto held = std::make_unique<tools::HeldArchive>(budget());
        ReadAhead(reader, file, *held);
        return held;
    }

    bool Keeps(const arc::ArcEntry& member) const override { return !member.Name.empty(); }
};

class Lister : private tools::MemberVisitor {
  public:
    Lister(Console& out, const Settings& settings)
        : out_(out), settings_(settings), work_(settings.line) {}

    // The walk gives the entries of each directory in order, with -r a subdirectory's tree at
    // its place; directories are never matched against the masks.
    void ListTree(const std::string& p) {
        dos::TreeWalk walk(p, work_,
                           dos::WalkOptions{settings_.Recurse, dos::DefaultWalkThreads()});
        walk_ = &walk;
        dos::WalkEntry entry;
        // An output that takes nothing more ends the walk.
        while (!out_.failed() && walk.Next(entry)) {
            if (entry.directory) {
                walk.Enter();
                continue;
            }
            if (const auto* read = static_cast<const tools::HeldArchive*>(entry.result.get())) {
                work_.VisitMembers(*read, walk, entry.name, *this);
            }
        }
        walk_ = nullptr;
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
    // An output that takes nothing more ends the listing of an archive too.
    bool GoesOn() override { return !out_.failed(); }

    // An archive with a first member has a heading.
    void Opened(std::string_view name, arc::ArcKind kind) override {
        out_.EndLine();
        out_.Put(arc::KindName(kind));
        out_.Put(": ");
        out_.Put(walk_->path() + std::string(name), Text::Host);
        out_.EndLine();
        out_.Put(kColumnRule);
        out_.EndLine();
    }

    void Member(std::string_view, const arc::ArcEntry& entry) override {
        totals_.TotalOrig += entry.OrigSize;
        totals_.TotalPacked += entry.PackedSize;
        totals_.TotalCount += 1;
        const std::int64_t orig = entry.OrigSize == 0 ? 1 : entry.OrigSize;
        PrintMemberLine(entry, orig);
    }

    void PrintMemberLine(const arc::ArcEntry& entry, std::int64_t orig) {
        const double ratio =
            static_cast<double>(entry.PackedSize) * 100.0 / static_cast<double>(orig);
        const Text kind = entry.NameIsUtf8 ? Text::Utf8 : Text::Dos;
        const std::size_t shown = out_.PutPadded(entry.Name, kind, 12);
        out_.PutNumber(Decimal(orig), 10, shown < 12);
        out_.PutNumber(Decimal(entry.PackedSize), 10);
        out_.PutNumber(OneDecimal(ratio), 8);
        out_.Put(std::string(6, ' '));
        out_.Put(tools::DateText(entry.Stamp));
        out_.Put(std::string(2, ' '));
        out_.Put(tools::TimeText(entry.Stamp));
        out_.Put(std::string(3, ' '));
        out_.PutRight(arc::HexLong(entry.Crc), 10);
        out_.EndLine();
    }

    Console& out_;
    const Settings& settings_;
    ListerWork work_;
    dos::TreeWalk* walk_ = nullptr;
    Totals totals_;
};

// Reads the parameters; false when a switch ended the program (help, version, methods list).
bool ReadParameters(int argc, char** argv, Settings& settings, Console& out) {
    // Besides -?, -m and -a, which both programs have.
    const tools::ProgramSwitch switches[] = {
        {'R', [&settings](tools::CommandLine&) { settings.Recurse = true; }},
        {'S', [](tools::CommandLine& line) { line.Kinds.SfxKinds = arc::kNoKinds; }},
    };
    const tools::CommandLineRules rules{kTexts, switches, tools::StartDirRule::FirstDirectoryPart};
    if (!tools::ReadCommandLine(argc, argv, rules, settings.line, out)) {
        return false;
    }
    std::string& masks = settings.line.MaskList;
    if (masks.empty() || masks == "*") {
        masks = "*.$";
    }
    return true;
}

int Run(int argc, char** argv) {
    Console out(dos::OutputFormFromLocale());
    Settings settings;
    if (ReadParameters(argc, argv, settings, out)) {
        Lister lister(out, settings);
        for (const std::string& root : tools::SearchRoots(settings.line)) {
            lister.ListTree(root);
        }
        lister.PrintTotals();
    }
    return dos::FinishOutput(out, "kaz");
}

}  // namespace
}  // namespace kaz

int main(int argc, char** argv) {
    return kaz::Run(argc, argv);
}
