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
    bool invert = false;
#if ARC_LISTER
    if (mask.front() == '-') {
        mask.remove_prefix(1);
        invert = true;
    }
#endif
    const PartViews m = SplitViews(mask);
    const PartViews n = SplitViews(name);
    bool outcome = MatchPart(m.Name, n.Name) && MatchPart(m.Ext, n.Ext);
    return invert ? !outcome : outcome;
}

bool MatchMaskList(std::string_view maskList, std::string_view name) {
    const std::string list = UpcaseText(maskList);
    const std::string upperName = UpcaseText(name);
#if ARC_LISTER
    bool result = !list.empty() && list.front() == '-';
#else
    bool result = false;
#endif
    std::size_t from = 0;
    while (from <= list.size()) {
        auto semi = list.find(';', from);
        auto end = semi == std::string::npos ? list.size() : semi;
        std::string_view mask = std::string_view(list).substr(from, end - from);
#if ARC_LISTER
        if (!mask.empty() && mask.front() == '-') {
            result = result && MatchMask(mask, upperName);
        } else {
            result = result || MatchMask(mask, upperName);
        }
#else
        if (MatchMask(mask, upperName)) {
            return true;
        }
#endif
        if (semi == std::string::npos) {
            break;
        }
        from = semi + 1;
    }
    return result;
}

ARC_END_NAMESPACE
