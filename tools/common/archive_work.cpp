/*
 * Reads archive members ahead on the walk's threads and plays them back to a visitor on the
 * printing walk. A thread's reader passes each file to the program's Read, which can fill a
 * HeldArchive through ReadAhead. VisitMembers then replays that record, or opens the archive again
 * when the budget ran out. Either way GoesOn and BeforeMember come, in this order, before a member
 * is handed over.
 */
#include "archive_work.h"

namespace tools {

namespace {

// A reading thread's reader: its own archive reader, and the program's work on each file.
class ThreadReader : public dos::FileReader {
  public:
    ThreadReader(ArchiveWork& work, const arc::KindSettings& kinds)
        : work_(work), archive_(kinds) {}

    std::unique_ptr<dos::FileResult> Read(int dir_fd, std::string_view name,
                                          const std::string& path, unsigned interest) override {
        return work_.Read(archive_, FileAt{dir_fd, name, path}, interest);
    }

  private:
    ArchiveWork& work_;
    arc::ArchiveReader archive_;
};

}  // namespace

ArchiveWork::ArchiveWork(std::string_view mask_list, const arc::KindSettings& kinds,
                         std::int64_t held_members)
    : masks_(mask_list), recognition_(kinds), budget_(held_members), again_(kinds) {}

std::unique_ptr<dos::FileReader> ArchiveWork::NewReader() {
    return std::make_unique<ThreadReader>(*this, recognition_.Kinds());
}

bool ArchiveWork::MayBeArchive(std::string_view dir, std::string_view name) const {
    // Name and directory are joined without a separator, so `dir` has to end in its own.
    return recognition_.Kinds().AllowedKinds != arc::kNoKinds &&
           recognition_.MayBeArchive(std::string(dir).append(name));
}

void ArchiveWork::ReadAhead(arc::ArchiveReader& reader, const FileAt& file,
                            HeldArchive& held) const {
    arc::ArcEntry member;
    reader.OpenArchiveAt(file.dir_fd, file.name, file.path, member);
    held.opened = reader.ArcError() == arc::kArcOk;
    held.kind = member.Kind;
    bool others = false;
    while (reader.ArcError() == arc::kArcOk) {
        // Members a, skip1, skip2, b, skip3, with the skips not kept, become {a, false}, {b, true}
        // and others_at_end = true.
        if (!Keeps(member)) {
            others = true;
        } else if (held.members.Add({member, others})) {
            others = false;
        } else {
            // Leaving the loop here skips the rest of the archive; what `others` holds no longer
            // matters, since a visit of a read_again archive does not look at others_at_end.
            held.members.Clear();
            held.read_again = true;
            break;
        }
        reader.NextEntry(member);
    }
    held.others_at_end = others;
    reader.CloseArchive();
}

void ArchiveWork::VisitMembers(const HeldArchive& held, dos::TreeWalk& walk, std::string_view name,
                               MemberVisitor& visitor) {
    if (held.read_again) {
        VisitReadAgain(walk, name, visitor);
    } else {
        VisitHeld(held, name, visitor);
    }
}

// The held members with the steps between them as if each member were read now.
void ArchiveWork::VisitHeld(const HeldArchive& held, std::string_view name,
                            MemberVisitor& visitor) const {
    if (held.opened) {
        visitor.Opened(name, held.kind);
    }
    for (const HeldMember& m : held.members) {
        // A run left out gets one question and one step of its own, whatever its length; the kept
        // member then gets its own pair below.
        if (m.after_others) {
            if (!visitor.GoesOn()) {
                return;
            }
            visitor.BeforeMember();
        }
        if (!visitor.GoesOn()) {
            return;
        }
        visitor.BeforeMember();
        visitor.Member(name, m.entry);
    }
    if (held.others_at_end && visitor.GoesOn()) {
        visitor.BeforeMember();
    }
}

void ArchiveWork::VisitReadAgain(dos::TreeWalk& walk, std::string_view name,
                                 MemberVisitor& visitor) {
    // Path and handle are those of the walk's current directory, so this must run before the walk
    // moves on to another one.
    const std::string path = walk.path() + std::string(name);
    arc::ArcEntry member;
    again_.OpenArchiveAt(walk.DirectoryHandle(), name, path, member);
    if (again_.ArcError() == arc::kArcOk) {
        visitor.Opened(name, member.Kind);
    }
    // The error is tested first, so the visitor is not asked once the members have run out. Here
    // each member left out has its own step, unlike in VisitHeld.
    while (again_.ArcError() == arc::kArcOk && visitor.GoesOn()) {
        visitor.BeforeMember();
        if (Keeps(member)) {
            visitor.Member(name, member);
        }
        again_.NextEntry(member);
    }
    again_.CloseArchive();
}

}  // namespace tools
