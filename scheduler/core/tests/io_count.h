#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace klw::testing {

// The bytes the calling thread has read with read() and its kin so far (Linux task I/O
// accounting, "rchar"): what a test compares before and after a call to see how much it read.
// Without that accounting the calling test fails rather than pass on two zeros.
inline std::uint64_t ThreadIoCount(const std::string& field) {
    std::ifstream io("/proc/thread-self/io");
    std::string name;
    std::uint64_t value = 0;
    while (io >> name >> value) {
        if (name == field) {
            return value;
        }
    }
    ADD_FAILURE() << "/proc/thread-self/io holds no " << field;
    return 0;
}

inline std::uint64_t BytesReadByThisThread() {
    return ThreadIoCount("rchar:");
}

// The same for the bytes written with write() and its kin ("wchar").
inline std::uint64_t BytesWrittenByThisThread() {
    return ThreadIoCount("wchar:");
}

}  // namespace klw::testing
