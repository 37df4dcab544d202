#pragma once

// DOS-style name masks: "*", "?" (also matching missing characters at the end), "$" (any archive
// extension) and, in the lister, exclusion masks starting with "-". Masks and names are code
// page 437 bytes; both are upper-cased here. Names are compared whole, never cut: archive
// members by their whole names (arc::WholeName), not the 12 characters shown.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// A list of masks separated by ";", compiled once (upper-cased, split into masks and their
// parts) for the many names a walk matches against it. Matches(name) gives what
// MatchMaskList(list, name) gives, in time linear in the masks that hold a wildcard ("*", "?",
// "$"): the masks without one are looked up by name, so a long list of plain names (a glob the
// shell expanded) costs one look-up per name. Matches may be called on several threads at once.
class MaskMatcher {
  public:
    explicit MaskMatcher(std::string_view maskList);
    bool Matches(std::string_view name) const;

  private:
    struct Mask {
        std::string Name, Ext;  // the parts of the mask ("-" taken off an exclusion mask)
        std::size_t Order = 0;  // its place in the list
        bool Excludes = false;  // lister: an exclusion mask
    };
    // The last mask in the list of each plain name (its parts joined by ".").
    struct PlainMask {
        std::size_t Order = 0;
        bool Excludes = false;
    };
    void Add(std::string_view mask, std::size_t order);

#if ARC_LISTER
    bool startsWithEvery_ = false;  // the list begins with "-"
#endif
    std::vector<Mask> wild_;  // in list order
    std::unordered_map<std::string, PlainMask> plain_;
};

// A list of masks separated by ";" against one name.
bool MatchMaskList(std::string_view maskList, std::string_view name);
// One mask against one name (both already upper-cased by MatchMaskList).
bool MatchMask(std::string_view mask, std::string_view name);
// One pattern part against one text part.
bool MatchPart(std::string_view pattern, std::string_view text);

ARC_END_NAMESPACE
