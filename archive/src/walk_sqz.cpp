#include "walkers.h"

ARC_BEGIN_NAMESPACE
namespace detail {

std::uint8_t SqzOpen(OpenArchiveState&) {
    return kArcOk;
}
std::uint8_t SqzNext(OpenArchiveState&, ArcEntry&) {
    return kArcEnd;
}

}  // namespace detail
ARC_END_NAMESPACE
