#include "arc/archive.h"

#include <fcntl.h>

#include "arc/text_forms.h"
#include "library_state.h"
#include "walkers.h"

ARC_BEGIN_NAMESPACE

namespace detail {

LibraryState& State() {
    // One state per thread: a program may read archives on several threads, each with its
    // own open archive.
    static thread_local LibraryState state;
    return state;
}

const Walker& WalkerFor(ArcKind kind) {
    static const Walker kWalkers[] = {
        {nullptr, nullptr},  // 0: never dispatched
        {ArcOpen, ArcNext},  // ARC
        {LzhOpen, LzhNext},  // LZH
        {ZipOpen, ZipNext},  // ZIP
        {ArjOpen, ArjNext},  // ARJ
        {ZooOpen, ZooNext},  // ZOO
        {ArcOpen, ArcNext},  // PAK, read as ARC
        {SqzOpen, SqzNext},  // SQZ
    };
    return kWalkers[kind <= kLastKind ? kind : 0];
}

std::string StripDirectory(std::string_view stored) {
    auto slash = stored.find_last_of('/');
    return std::string(slash == std::string_view::npos ? stored : stored.substr(slash + 1));
}

std::string CapName(std::string_view name, bool utf8) {
    if (!utf8) {
        return std::string(name.substr(0, kNameCapacity));
    }
    // One character is a lead byte and the continuation bytes it announces; a byte that fits
    // no sequence counts as a character of its own.
    std::size_t i = 0;
    for (std::size_t chars = 0; chars < kNameCapacity && i < name.size(); ++chars) {
        const auto lead = static_cast<unsigned char>(name[i++]);
        std::size_t more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        while (more-- > 0 && i < name.size() &&
               (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) {
            ++i;
        }
    }
    return std::string(name.substr(0, i));
}

}  // namespace detail

using detail::State;

std::uint8_t ArcError() {
    return State().ArcError;
}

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

namespace {

std::uint8_t SetError(std::uint8_t status) {
    State().ArcError = status;
    return status;
}

// One member step: the walker of the kind, then (lister) the validity test. A header that does
// not stand after the previous one would make the walk go round; it ends the walk instead.
// Once a step (or the open) has failed, the walk is over: later steps read nothing and report
// the end, so that a caller that goes on calling gets a status, never a walk from a position
// that no header step left.
std::uint8_t WalkOneMember(ArcEntry& entry) {
    auto& open = State().Open;
    if (open.Ended) {
        return kArcEnd;
    }
    std::uint8_t status = kArcEnd;
    const std::int64_t here = open.File.Position();
    if (here > open.LastHeader) {
        open.LastHeader = here;
        status = detail::WalkerFor(open.Kind).NextStep(open, entry);
    }
#if ARC_LISTER
    if (status == kArcOk) {
        status = ValidateEntry(entry);
    }
#endif
    open.Ended = status != kArcOk;
    return status;
}

}  // namespace

std::uint8_t OpenArchiveFile(ArchiveFile file, std::string_view path, ArcEntry& entry) {
    auto& state = State();
    if (state.IsOpen) {
        CloseArchive();
    }
    state.ArcError = kArcOk;
    state.Open = detail::OpenArchiveState{};
    state.Open.File = std::move(file);
    state.IsOpen = true;

    auto& open = state.Open;
    open.File.Seek(0);
    ArcKind kind = DetectKind(open.File, path);
    open.Kind = kind;
    open.IsSfx = kind != kKindNone && detail::ExtensionKind(UpcaseText(path)) == kKindNone;
    std::uint8_t status = kArcOk;
    if (kind == kKindNone || kind > kLastKind || !InSet(state.AllowedKinds, kind)) {
        status = kArcNotAllowed;
    } else {
        status = detail::WalkerFor(kind).OpenStep(open);
    }
    if (status == kArcOk) {
        entry = ArcEntry{};
        entry.Kind = kind;
        status = WalkOneMember(entry);
    }
    open.Ended = status != kArcOk;
    return SetError(status);
}

std::uint8_t OpenArchive(std::string_view path, ArcEntry& entry) {
    return OpenArchiveAt(AT_FDCWD, path, path, entry);
}

std::uint8_t OpenArchiveAt(int dirFd, std::string_view name, std::string_view path,
                           ArcEntry& entry) {
    auto& state = State();
    if (state.IsOpen) {
        CloseArchive();
    }
    ArchiveFile file;
    int err = file.OpenAt(dirFd, std::string(name));
    if (err != 0) {
        return SetError(static_cast<std::uint8_t>(err));
    }
    return OpenArchiveFile(std::move(file), path, entry);
}

std::uint8_t NextEntry(ArcEntry& entry) {
    auto& state = State();
    if (!state.IsOpen) {
        return SetError(kArcNotOpen);
    }
    return SetError(WalkOneMember(entry));
}

std::uint8_t CloseArchive() {
    auto& state = State();
    if (!state.IsOpen) {
        return SetError(kArcNotOpen);
    }
    // The rest of the state is set afresh by the next open.
    state.Open.File.Close();
    state.IsOpen = false;
    return SetError(kArcOk);
}

ARC_END_NAMESPACE
