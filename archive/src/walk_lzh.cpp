#include "walkers.h"

ARC_BEGIN_NAMESPACE
namespace detail {

std::uint8_t LzhOpen(OpenArchiveState&) {
    return kArcOk;
}
std::uint8_t LzhNext(OpenArchiveState&, ArcEntry&) {
    return kArcEnd;
}

}  // namespace detail
ARC_END_NAMESPACE
