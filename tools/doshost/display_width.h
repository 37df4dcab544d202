#pragma once

namespace dos {

// A run of code points, both ends included.
struct CodePointRange {
    char32_t first;
    char32_t last;
};

// The columns a terminal shows a printable character in: 0 for a mark that combines with the
// character before it and for format characters, 2 for wide and full-width characters (CJK,
// most emoji), 1 for every other, as wcwidth gives them. The table is the program's own, so the
// columns do not depend on which locales a machine has installed.
int DisplayWidth(char32_t cp);

}  // namespace dos
