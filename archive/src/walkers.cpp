#include "walkers.h"

#include <algorithm>
#include <string>

ARC_BEGIN_NAMESPACE
namespace detail {

namespace {

std::string_view WithoutDirectory(std::string_view stored, Backslash backslashes) {
    const auto slash =
        backslashes == Backslash::Separator ? stored.find_last_of("/\\") : stored.find_last_of('/');
    return slash == std::string_view::npos ? stored : stored.substr(slash + 1);
}

// The first kNameCapacity characters. In UTF-8 one character is a lead byte and the
// continuation bytes it announces; a byte that fits no sequence counts as a character of its own.
std::string_view Capped(std::string_view name, bool utf8) {
    if (!utf8) {
        return name.substr(0, kNameCapacity);
    }
    std::size_t i = 0;
    for (std::size_t chars = 0; chars < kNameCapacity && i < name.size(); ++chars) {
        const auto lead = static_cast<unsigned char>(name[i++]);
        std::size_t more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        while (more-- > 0 && i < name.size() &&
               (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) {
            ++i;
        }
    }
    return name.substr(0, i);
}

}  // namespace

const Walker* WalkerFor(ArcKind kind) {
    const auto it = std::ranges::find_if(
        kWalkerTable, [kind](const Walker* walker) { return InSet(walker->Kinds, kind); });
    return it == kWalkerTable.end() ? nullptr : *it;
}

void SetStoredName(ArcEntry& e, std::string_view stored, NameForm form) {
    const std::string_view name = form.Directory == DirectoryPart::Strip
                                      ? WithoutDirectory(stored, form.Backslashes)
                                      : stored;
    const std::string_view shown = Capped(name, form.Utf8);
    e.Name.assign(shown);
    if (shown.size() == name.size()) {
        e.CutOff.clear();  // the usual case, and the cheaper for it
    } else {
        e.CutOff.assign(name.substr(shown.size()));
    }
    e.NameIsUtf8 = form.Utf8;
}

}  // namespace detail
ARC_END_NAMESPACE
