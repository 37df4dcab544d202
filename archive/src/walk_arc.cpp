#include "walkers.h"

ARC_BEGIN_NAMESPACE
namespace detail {

std::uint8_t ArcOpen(OpenArchiveState&) {
    return kArcOk;
}
std::uint8_t ArcNext(OpenArchiveState&, ArcEntry&) {
    return kArcEnd;
}

}  // namespace detail
ARC_END_NAMESPACE
