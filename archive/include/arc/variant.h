#pragma once

// The library is built twice from one source: arc_lister (for KAZ) and arc_finder (for FAHN).
// The CMake target sets exactly one of ARC_VARIANT_LISTER / ARC_VARIANT_FINDER as a PUBLIC
// definition, so a program sees the declarations of the variant it links. Each variant lives in
// its own inline namespace, so mixing a header of one variant with the library of the other is a
// link error instead of a silent mismatch.

#if defined(ARC_VARIANT_LISTER) && defined(ARC_VARIANT_FINDER)
#error "define only one of ARC_VARIANT_LISTER and ARC_VARIANT_FINDER"
#endif
#if !defined(ARC_VARIANT_LISTER) && !defined(ARC_VARIANT_FINDER)
#error "link arc_lister or arc_finder (they define the variant)"
#endif

#if defined(ARC_VARIANT_LISTER)
#define ARC_LISTER 1
#define ARC_BEGIN_NAMESPACE \
    namespace arc {         \
    inline namespace lister {
#else
#define ARC_LISTER 0
#define ARC_BEGIN_NAMESPACE \
    namespace arc {         \
    inline namespace finder {
#endif
#define ARC_END_NAMESPACE \
    }                     \
    }
