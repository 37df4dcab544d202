#include "arc/archive.h"

#include <fcntl.h>

#include "arc/text_forms.h"
#include "recognition.h"
#include "walkers.h"

ARC_BEGIN_NAMESPACE

#if ARC_LISTER
std::uint8_t ValidateEntry(const ArcEntry& entry) {
    if (entry.OrigSize < 0 || entry.PackedSize < 0) {
        return kArcInvalid;
    }
    // The year needs no test: the seven bits of a stamp hold 1980 to 2107, all of them real.
    const UnpackedStamp s = UnpackStamp(entry.Stamp);
    const bool valid = s.Hour <= 23 && s.Minute <= 59 && s.Second <= 59 && s.Day >= 1 &&
                       s.Day <= 31 && s.Month >= 1 && s.Month <= 12;
    return valid ? kArcOk : kArcInvalid;
}
#endif

ArchiveReader::ArchiveReader(KindSettings kinds)
    : kinds_(kinds), open_(std::make_unique<detail::OpenArchiveState>()) {}

ArchiveReader::~ArchiveReader() = default;

std::uint8_t ArchiveReader::SetError(std::uint8_t status) {
    error_ = status;
    return status;
}

// One member step: the walker of the kind, then (lister) the validity test. A header that does
// not stand after the previous one would make the walk go round; it ends the walk instead.
// Once a step (or the open) has failed, the walk is over: later steps read nothing and report
// the end, so that a caller that goes on calling gets a status, never a walk from a position
// that no header step left.
std::uint8_t ArchiveReader::WalkOneMember(ArcEntry& entry) {
    detail::OpenArchiveState& open = *open_;
    if (open.Ended) {
        return kArcEnd;
    }
    std::uint8_t status = kArcEnd;
    const std::int64_t here = open.File.Position();
    if (here > open.LastHeader) {
        open.LastHeader = here;
        status = open.Steps->NextStep(open, entry);
    }
#if ARC_LISTER
    if (status == kArcOk) {
        status = ValidateEntry(entry);
    }
#endif
    open.Ended = status != kArcOk;
    return status;
}

std::uint8_t ArchiveReader::OpenArchiveFile(ArchiveFile file, std::string_view path,
                                            ArcEntry& entry) {
    if (isOpen_) {
        CloseArchive();
    }
    error_ = kArcOk;
    *open_ = detail::OpenArchiveState{};
    detail::OpenArchiveState& open = *open_;
    open.File = std::move(file);
    isOpen_ = true;

    open.File.Seek(0);
    const detail::Recognised recognised = detail::Recognise(open.File, path, kinds_.SfxKinds);
    open.Kind = recognised.Kind;
    open.IsSfx = recognised.BySfxRow;
    open.Steps = detail::WalkerFor(open.Kind);
    std::uint8_t status = kArcOk;
    if (open.Steps == nullptr || !InSet(kinds_.AllowedKinds, open.Kind)) {
        status = kArcNotAllowed;
    } else {
        status = open.Steps->OpenStep(open);
    }
    if (status == kArcOk) {
        entry = ArcEntry{};
        entry.Kind = open.Kind;
        status = WalkOneMember(entry);
    }
    open.Ended = status != kArcOk;
    return SetError(status);
}

std::uint8_t ArchiveReader::OpenArchive(std::string_view path, ArcEntry& entry) {
    return OpenArchiveAt(AT_FDCWD, path, path, entry);
}

std::uint8_t ArchiveReader::OpenArchiveAt(int dirFd, std::string_view name, std::string_view path,
                                          ArcEntry& entry) {
    if (isOpen_) {
        CloseArchive();
    }
    ArchiveFile file;
    const int err = file.OpenAt(dirFd, std::string(name));
    if (err != 0) {
        return SetError(static_cast<std::uint8_t>(err));
    }
    return OpenArchiveFile(std::move(file), path, entry);
}

std::uint8_t ArchiveReader::NextEntry(ArcEntry& entry) {
    if (!isOpen_) {
        return SetError(kArcNotOpen);
    }
    return SetError(WalkOneMember(entry));
}

std::uint8_t ArchiveReader::CloseArchive() {
    if (!isOpen_) {
        return SetError(kArcNotOpen);
    }
    // The rest of the walk is set afresh by the next open; what a walker kept goes now.
    open_->File.Close();
    open_->WalkerData.reset();
    isOpen_ = false;
    return SetError(kArcOk);
}

ARC_END_NAMESPACE
