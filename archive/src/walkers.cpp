#include "walkers.h"

#include <algorithm>
#include <string>

ARC_BEGIN_NAMESPACE
namespace detail {

namespace {

std::string_view WithoutDirectory(std::string_view stored) {
    const auto slash = stored.find_last_of('/');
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

void SetStoredName(ArcEntry& e, std::string_view stored, DirectoryPart directory, bool utf8) {
    const std::string_view name =
        directory == DirectoryPart::Strip ? WithoutDirectory(stored) : stored;
    e.Name.assign(Capped(name, utf8));
    e.NameIsUtf8 = utf8;
}

}  // namespace detail
ARC_END_NAMESPACE
