/*
 * Compiles two XPM pictures in privately and hands out pointers to their static arrays.
 */
#include "icons.h"

namespace klw {
namespace {
#include "icons/haupticon.xpm"
#include "icons/zusatz_1.xpm"
}  // namespace

const char* const* HauptIconXpm() {
    return HAUPTICON_xpm;
}
const char* const* Zusatz1Xpm() {
    return ZUSATZ_1_xpm;
}

}  // namespace klw
