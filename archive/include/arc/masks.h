#pragma once

// DOS-style name masks: "*", "?" (also matching missing characters at the end), "$" (any archive
// extension) and, in the lister, exclusion masks starting with "-". Masks and names are code
// page 437 bytes; both are upper-cased here. Names are compared whole: archive member names
// arrive already cut to 12 characters, host file names are not cut.

#include <string>
#include <string_view>

#include "arc/variant.h"

ARC_BEGIN_NAMESPACE

// Name and extension of a file name or mask, after any directory part (up to the last "/", "\"
// or ":") is split off. The name is split at its last "." (for 8.3 names the DOS split); the
// extension is without the ".". Nothing is cut.
struct NameParts {
    std::string Dir;  // with its trailing separator
    std::string Name;
    std::string Ext;
};
NameParts SplitName(std::string_view path);

// A list of masks separated by ";" against one name.
bool MatchMaskList(std::string_view maskList, std::string_view name);
// One mask against one name (both already upper-cased by MatchMaskList).
bool MatchMask(std::string_view mask, std::string_view name);
// One pattern part against one text part.
bool MatchPart(std::string_view pattern, std::string_view text);

ARC_END_NAMESPACE
