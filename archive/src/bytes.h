#pragma once

// Little-endian fields of a header read into a byte buffer. Offsets are checked against the
// buffer, so a short header can never be read past its end.

#include <array>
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
    // A DOS stamp from its 16-bit time and date fields: the date in the high half.
    std::uint32_t DosStamp(std::size_t timeAt, std::size_t dateAt) const {
        return (static_cast<std::uint32_t>(U16(dateAt)) << 16) | U16(timeAt);
    }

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

// The CRC-32 of the ZIP and ARJ layouts (reflected polynomial 0xEDB88320).
inline std::uint32_t Crc32(std::span<const std::uint8_t> data) {
    static const auto kTable = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::uint8_t b : data) {
        crc = kTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFF;
}

}  // namespace detail
ARC_END_NAMESPACE
