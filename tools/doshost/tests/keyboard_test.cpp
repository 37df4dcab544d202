#include "keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dos {
namespace {

struct KeyCase {
    std::string bytes;
    bool complete;
    std::size_t used;
    std::vector<int> codes;
};

// Terminal byte sequences and the BIOS key codes they stand for.
const KeyCase kKeys[] = {
    {"a", false, 1, {'a'}},
    {"yz", false, 1, {'y'}},
    {"\x7F", false, 1, {8}},
    {"\x1b", true, 1, {27}},
    {"\x1b", false, 0, {}},  // maybe the start of a sequence: wait for more
    {"\x1b\x1b", false, 1, {27}},
    {"\x1b[A", false, 3, {0, 72}},     // up
    {"\x1b[Bq", false, 3, {0, 80}},    // down, then q
    {"\x1b[D", false, 3, {0, 75}},     // left
    {"\x1bOC", false, 3, {0, 77}},     // right in application mode
    {"\x1bOP", false, 3, {0, 59}},     // F1
    {"\x1b[15~", false, 5, {0, 63}},   // F5
    {"\x1b[1;5C", false, 6, {0, 77}},  // ctrl+right
    {"\x1b[3~", false, 4, {0, 83}},    // delete
    {"\x1b[[A", false, 4, {0, 72}},    // Linux console F1 form, read as one key
    {"\x1b[1", false, 0, {}},
    {"\x1b[1", true, 3, {0, 255}},
    {"\x1bx", false, 2, {0, 'x'}},  // Alt+x
    {"\x1b[\x01", false, 2, {0, 255}},
};

TEST(DecodeKey, EscapeSequencesAreOneExtendedKey) {
    for (const KeyCase& k : kKeys) {
        std::vector<int> codes;
        EXPECT_EQ(DecodeKey(k.bytes, k.complete, codes), k.used) << testing::PrintToString(k.bytes);
        EXPECT_EQ(codes, k.codes) << testing::PrintToString(k.bytes);
    }
}

TEST(DecodeKey, OverlongSequenceEndsAfterItsLimit) {
    const std::string bytes = "\x1b[" + std::string(100, '1');
    std::vector<int> codes;
    const std::size_t used = DecodeKey(bytes, false, codes);
    EXPECT_GT(used, 0u);
    EXPECT_LE(used, 32u);
    EXPECT_EQ(codes, (std::vector<int>{0, 255}));
}

}  // namespace
}  // namespace dos
