#pragma once

// The reading both console programs share: the masks compiled once, the kinds of the command
// line, an archive reader for each thread of the walk, and the members of archives read ahead
// of the printing walk within a budget, or read again by it when they do not fit.
//
// A program derives its work from ArchiveWork: which files interest it (Interest), what it
// reads of them (Read, on the reading threads) and which members of an archive it wants
// (Keeps). Its printing walk then visits an archive's members through VisitMembers, the same
// way whether they were held or are read again now.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "arc/archive.h"
#include "arc/kinds.h"
#include "arc/masks.h"
#include "tree_walk.h"

namespace tools {

// Reading an archive's headers costs about as much as eight status calls.
inline constexpr unsigned kArchiveReadCost = 8;

// Members read ahead of the printing walk that may be held at once, over all archives.
inline constexpr std::int64_t kHeldMembers = 1 << 16;

// A file as the walk hands it to a reader: its directory's handle, its name there and its path
// as the program shows it (which decides the archive kind).
struct FileAt {
    int dir_fd;
    std::string_view name;
    const std::string& path;
};

// A member the work keeps, and whether members it did not keep came before it since the
// previous one: the printing walk does something before every member (FAHN asks for keys).
struct HeldMember {
    arc::ArcEntry entry;
    bool after_others = false;
};

// An archive's members as a reading thread read them ahead of the printing walk.
struct HeldArchive : dos::FileResult {
    explicit HeldArchive(dos::ResultBudget& budget) : members(budget) {}

    bool opened = false;                 // the first member could be read
    arc::ArcKind kind = arc::kKindNone;  // the kind its first member gave
    dos::HeldList<HeldMember> members;   // those the work keeps
    bool others_at_end = false;          // members not kept after the last kept one
    // More members than the budget could hold: none is held, the printing walk reads the
    // archive again itself when it gets there.
    bool read_again = false;
};

// What the printing walk does with an archive's members, in the order the archive holds them.
class MemberVisitor {
  public:
    virtual ~MemberVisitor() = default;
    // The archive `name` (in the walk's directory) has a first member, of this kind; called
    // before any member.
    virtual void Opened(std::string_view /*name*/, arc::ArcKind /*kind*/) {}
    // Asked before each member: false ends the visit.
    virtual bool GoesOn() { return true; }
    // Before each member, kept or not (a run of members not kept may count as one).
    virtual void BeforeMember() {}
    // Each member the work keeps.
    virtual void Member(std::string_view name, const arc::ArcEntry& member) = 0;
};

class ArchiveWork : public dos::FileWork {
  public:
    ArchiveWork(std::string_view mask_list, const arc::KindSettings& kinds,
                std::int64_t held_members = kHeldMembers);

    // Each thread's reader reads with an archive reader of its own.
    std::unique_ptr<dos::FileReader> NewReader() final;

    // The program's reading of a file of non-zero interest, with the calling thread's archive
    // reader. Runs on several threads at once: it may change nothing that another call reads.
    virtual std::unique_ptr<dos::FileResult> Read(arc::ArchiveReader& reader, const FileAt& file,
                                                  unsigned interest) = 0;
    // Whether the program wants this member of an archive; on every thread.
    virtual bool Keeps(const arc::ArcEntry& member) const = 0;

    // On the printing walk: the members of the archive `name` of the walk's directory, those
    // held, or when they did not fit, those read again now.
    void VisitMembers(const HeldArchive& held, dos::TreeWalk& walk, std::string_view name,
                      MemberVisitor& visitor);

  protected:
    // Whether the name (its code page 437 form) satisfies the masks.
    bool Matches(std::string_view dos_name) const { return masks_.Matches(dos_name); }
    // Whether the file `name` in the directory `dir` can be an archive of an allowed kind.
    bool MayBeArchive(std::string_view dir, std::string_view name) const;
    // The budget that the held members of every result take from.
    dos::ResultBudget& budget() { return budget_; }
    // Reads the members the work keeps into `held`, within the budget. When the budget runs
    // out, the members go back to it at once and the archive is left to be read again.
    void ReadAhead(arc::ArchiveReader& reader, const FileAt& file, HeldArchive& held) const;

  private:
    void VisitHeld(const HeldArchive& held, std::string_view name, MemberVisitor& visitor) const;
    void VisitReadAgain(dos::TreeWalk& walk, std::string_view name, MemberVisitor& visitor);

    const arc::MaskMatcher masks_;
    // Never opened: it answers MayBeArchive from the kinds, for every thread at once.
    const arc::ArchiveReader recognition_;
    dos::ResultBudget budget_;
    arc::ArchiveReader again_;  // the printing walk's, for archives read again
};

}  // namespace tools
