#pragma once

// Little-endian fields of a header read into a byte buffer. Offsets are checked against the
// buffer, so a short header can never be read past its end.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "arc/variant.h"

ARC_BEGIN_NAMESPACE
namespace detail {

class Bytes {
  public:
    explicit Bytes(std::span<const std::uint8_t> data) : data_(data) {}

    std::size_t size() const { return data_.size(); }
    std::uint8_t U8(std::size_t at) const { return at < data_.size() ? data_[at] : 0; }
    std::uint16_t U16(std::size_t at) const {
        return static_cast<std::uint16_t>(U8(at) | (U8(at + 1) << 8));
    }
    std::uint32_t U32(std::size_t at) const {
        return static_cast<std::uint32_t>(U16(at)) |
               (static_cast<std::uint32_t>(U16(at + 2)) << 16);
    }
    std::uint64_t U64(std::size_t at) const {
        return static_cast<std::uint64_t>(U32(at)) |
               (static_cast<std::uint64_t>(U32(at + 4)) << 32);
    }
    // A 32-bit field read as signed, as the DOS records hold their sizes.
    std::int64_t S32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }

    // Bytes from `at` up to the first NUL, at most `max` of them.
    std::string CString(std::size_t at, std::size_t max) const {
        std::string out;
        for (std::size_t i = at; i < data_.size() && out.size() < max && data_[i] != 0; ++i) {
            out.push_back(static_cast<char>(data_[i]));
        }
        return out;
    }

  private:
    std::span<const std::uint8_t> data_;
};

}  // namespace detail
ARC_END_NAMESPACE
