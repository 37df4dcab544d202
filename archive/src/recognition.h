#pragma once

// Recognition as the reader's open needs it: the kind, and whether a self-extractor row gave it.

#include <string>
#include <string_view>

#include "arc/archive_file.h"
#include "arc/kinds.h"

ARC_BEGIN_NAMESPACE
namespace detail {

struct Recognised {
    ArcKind Kind = kKindNone;
    bool BySfxRow = false;  // the file is left at the row's Start
};
Recognised Recognise(ArchiveFile& file, std::string_view path, KindSet sfxKinds);

// The kind that the extension test of recognition gives for an upper-cased path.
ArcKind ExtensionKind(std::string_view upperPath);

}  // namespace detail
ARC_END_NAMESPACE
