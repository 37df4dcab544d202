#include "arc/masks.h"

#include <algorithm>

#include "arc/kinds.h"
#include "arc/text_forms.h"

ARC_BEGIN_NAMESPACE

namespace {

bool IsArchiveExtension(std::string_view ext) {
#if ARC_LISTER
    // The same last four characters that recognition looks at.
    std::string dotted(1, '.');
    dotted.append(ext);
    std::string_view t = dotted;
    if (t.size() > 4) {
        t = t.substr(t.size() - 4);
    }
    return ExtKind(t) != kKindNone;
#else
    for (const auto& row : ExtTable) {
        if (ext.find(row.Pattern) != std::string_view::npos) {
            return true;
        }
    }
    return false;
#endif
}

// The parts of SplitName as views into `path`: a mask is matched against a name on every file.
struct PartViews {
    std::string_view Dir, Name, Ext;
};
PartViews SplitViews(std::string_view path) {
    PartViews parts;
    const auto sep = std::find_if(path.rbegin(), path.rend(),
                                  [](char c) { return c == '/' || c == '\\' || c == ':'; });
    const auto dirLength = static_cast<std::size_t>(path.rend() - sep);
    parts.Dir = path.substr(0, dirLength);
    std::string_view rest = path.substr(dirLength);
    auto dot = rest.find_last_of('.');
    if (dot == std::string_view::npos) {
        parts.Name = rest;
    } else {
        parts.Name = rest.substr(0, dot);
        parts.Ext = rest.substr(dot + 1);
    }
    return parts;
}

// Lister: takes the "-" off an exclusion mask and says whether it was one.
bool TakeExclusionMark([[maybe_unused]] std::string_view& mask) {
#if ARC_LISTER
    if (!mask.empty() && mask.front() == '-') {
        mask.remove_prefix(1);
        return true;
    }
#endif
    return false;
}

}  // namespace

NameParts SplitName(std::string_view path) {
    const PartViews parts = SplitViews(path);
    return {std::string(parts.Dir), std::string(parts.Name), std::string(parts.Ext)};
}

bool MatchPart(std::string_view pattern, std::string_view text) {
    const std::size_t m = std::min(pattern.size(), text.size());
    bool matched = true;
    bool star = false;
    for (std::size_t i = 0; i < m; ++i) {
        if (pattern[i] == '*') {
            star = true;
            break;
        }
        if (pattern[i] != '?' && pattern[i] != text[i]) {
            matched = false;
            break;
        }
    }
    if (matched && !star && pattern.size() != text.size()) {
        if (pattern.size() < text.size()) {
            matched = false;
        } else {
            for (std::size_t i = m; i < pattern.size(); ++i) {
                if (pattern[i] == '*') {
                    break;
                }
                if (pattern[i] != '?') {
                    matched = false;
                    break;
                }
            }
        }
    }
    if (!matched && pattern == "$") {
        matched = IsArchiveExtension(text);
    }
    return matched;
}

bool MatchMask(std::string_view mask, std::string_view name) {
    if (mask.empty()) {
        return false;
    }
    const bool invert = TakeExclusionMark(mask);
    const PartViews m = SplitViews(mask);
    const PartViews n = SplitViews(name);
    bool outcome = MatchPart(m.Name, n.Name) && MatchPart(m.Ext, n.Ext);
    return invert ? !outcome : outcome;
}

namespace {

// A part that MatchPart compares other than character by character.
bool IsWild(std::string_view part) {
    return part == "$" || part.find_first_of("*?") != std::string_view::npos;
}

// A plain mask matches exactly the names with its parts, whatever their text was ("A." and "A"
// have the same parts): the parts are the key. A name part may hold "." but an extension not,
// so no two pairs of parts give the same key.
std::string PlainKey(std::string_view name, std::string_view ext) {
    std::string key;
    key.reserve(name.size() + 1 + ext.size());
    key.append(name).append(1, '.').append(ext);
    return key;
}

}  // namespace

MaskMatcher::MaskMatcher(std::string_view maskList) {
    const std::string list = UpcaseText(maskList);
#if ARC_LISTER
    startsWithEvery_ = !list.empty() && list.front() == '-';
#endif
    std::size_t order = 0;
    for (std::size_t from = 0;; ++order) {
        const auto semi = list.find(';', from);
        const auto end = semi == std::string::npos ? list.size() : semi;
        Add(std::string_view(list).substr(from, end - from), order);
        if (semi == std::string::npos) {
            break;
        }
        from = semi + 1;
    }
}

void MaskMatcher::Add(std::string_view mask, std::size_t order) {
    if (mask.empty()) {
        return;  // matches nothing, so it changes no result
    }
    const bool excludes = TakeExclusionMark(mask);
    const PartViews parts = SplitViews(mask);
    if (IsWild(parts.Name) || IsWild(parts.Ext)) {
        wild_.push_back({std::string(parts.Name), std::string(parts.Ext), order, excludes});
    } else {
        plain_[PlainKey(parts.Name, parts.Ext)] = {order, excludes};  // a later one replaces it
    }
}

bool MaskMatcher::Matches(std::string_view name) const {
    const std::string upper = UpcaseText(name);
    const PartViews n = SplitViews(upper);
    const PlainMask* plain = nullptr;
    if (!plain_.empty()) {
        if (const auto it = plain_.find(PlainKey(n.Name, n.Ext)); it != plain_.end()) {
            plain = &it->second;
        }
    }
    const auto matches = [&n](const Mask& m) {
        return MatchPart(m.Name, n.Name) && MatchPart(m.Ext, n.Ext);
    };
#if ARC_LISTER
    // In list order masks put the names they match in and exclusion masks take theirs out, so
    // the last mask that matches the name decides; when none does, the start of the list.
    for (auto it = wild_.rbegin(); it != wild_.rend(); ++it) {
        if (plain != nullptr && it->Order < plain->Order) {
            break;
        }
        if (matches(*it)) {
            return !it->Excludes;
        }
    }
    return plain != nullptr ? !plain->Excludes : startsWithEvery_;
#else
    return plain != nullptr || std::any_of(wild_.begin(), wild_.end(), matches);
#endif
}

bool MatchMaskList(std::string_view maskList, std::string_view name) {
    return MaskMatcher(maskList).Matches(name);
}

ARC_END_NAMESPACE
