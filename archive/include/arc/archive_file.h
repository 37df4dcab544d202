#pragma once

// A read-only archive file with a read buffer: the walkers read headers field by field and byte
// by byte without a system call for each read. Backed by a file descriptor or by bytes in
// memory (tests, fuzzing). Positions are byte offsets from the start of the file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "arc/variant.h"

ARC_BEGIN_NAMESPACE

class ArchiveFile {
  public:
    // Positions and sizes from archive headers are kept at or below this, so that sums of a
    // few of them never overflow; a seek beyond it fails.
    static constexpr std::int64_t kMaxOffset = std::int64_t{1} << 60;

    ArchiveFile() = default;
    ArchiveFile(ArchiveFile&&) noexcept;
    ArchiveFile& operator=(ArchiveFile&&) noexcept;
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;
    ~ArchiveFile();

    // Opens a regular file for reading; returns 0 or the DOS error number (2, 3, 4, 5, 150+n).
    int Open(const std::string& path);
    // The same for `name` in the directory whose handle is `dirFd` (AT_FDCWD: the current one).
    int OpenAt(int dirFd, const std::string& name);
    static ArchiveFile FromBytes(std::vector<std::uint8_t> bytes);

    bool IsOpen() const { return fd_ >= 0 || memory_ != nullptr; }
    void Close();

    std::int64_t Size() const { return size_; }
    std::int64_t Position() const { return pos_; }

    // Sets the position; fails only for a negative position (beyond the end is allowed, the
    // next read then fails, as on DOS).
    bool Seek(std::int64_t pos);
    bool Skip(std::int64_t n) { return n <= kMaxOffset && Seek(pos_ + n); }

    // Reads up to out.size() bytes and returns how many came; the position moves by that many.
    std::size_t Read(std::span<std::uint8_t> out);
    // Reads exactly out.size() bytes or fails (the position is then unspecified).
    bool ReadExact(std::span<std::uint8_t> out) { return Read(out) == out.size(); }
    // Next byte, or -1 at the end of the file.
    int ReadByte();

    // Position of the first occurrence of `needle` that begins in [from, to), or -1. The scan
    // goes through the read buffer; the file position is left unchanged.
    std::int64_t Find(std::span<const std::uint8_t> needle, std::int64_t from, std::int64_t to);

  private:
    bool Fill(std::int64_t pos);
    // The bytes from `pos` on that are at hand without a further read (empty at the end).
    std::span<const std::uint8_t> View(std::int64_t pos);

    int fd_ = -1;
    std::shared_ptr<const std::vector<std::uint8_t>> memory_;
    std::int64_t size_ = 0;
    std::int64_t pos_ = 0;
    std::vector<std::uint8_t> buffer_;
    std::int64_t bufferStart_ = 0;  // file offset of buffer_[0]
};

ARC_END_NAMESPACE
