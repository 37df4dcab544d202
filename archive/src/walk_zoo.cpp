#include "walkers.h"

ARC_BEGIN_NAMESPACE
namespace detail {

std::uint8_t ZooOpen(OpenArchiveState&) {
    return kArcOk;
}
std::uint8_t ZooNext(OpenArchiveState&, ArcEntry&) {
    return kArcEnd;
}

}  // namespace detail
ARC_END_NAMESPACE
