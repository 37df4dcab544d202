#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klw {

// Whole-file access for the scheduler's own files, over POSIX calls.

inline constexpr std::size_t kNoReadLimit = static_cast<std::size_t>(-1);

// The bytes of a file, at most `limit` of them, or nothing when it cannot be opened for reading.
// With forWriting the file must also be writable (the list file is opened for reading and writing
// at start). `fileSize` receives the whole file's size.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path, bool forWriting,
                                                       std::size_t limit = kNoReadLimit,
                                                       std::uint64_t* fileSize = nullptr);

// A file counts as write-protected when it cannot be opened for writing or when no write bit is
// set in its mode. The second test is the DOS read-only attribute's meaning, and keeps a
// write-protected file protected also for a user (root) whom the kernel would let write anyway.
bool IsWriteProtected(const std::string& path);

bool FileExists(const std::string& path);

// Results of ReplaceFile, numbered as the stream errors of the list file.
enum StreamStatus : int {
    kStreamOk = 0,
    kStreamError = -1,       // an operating-system call failed
    kStreamInitError = -2,   // the file could not be opened or created
    kStreamReadError = -3,   // read past the end
    kStreamWriteError = -4,  // a write could not write all bytes (disk full)
    kStreamGetError = -5,    // unknown type id on reading
    kStreamPutError = -6,    // object without a type id on writing
};

// Writes the bytes to a new file beside `path` and only then renames it over `path`, so the old
// file stays whole until the new one is complete (a full disk, a crash). A symbolic link is
// followed: its target is replaced, the link stays. The old file's permission bits are kept; a
// new file gets 0666 under the umask.
StreamStatus ReplaceFile(const std::string& path, std::string_view bytes);

// The temporary file a save writes before renaming it over `target`: ".NAME.XXXXXX" in the same
// directory, created anew and locked (flock) for as long as its descriptor is open. fd is -1
// when it cannot be made.
struct SaveTemporary {
    int fd = -1;
    std::string path;
};
SaveTemporary CreateSaveTemporary(const std::string& target);

// Removes the temporary files that saves of `path` left when they were interrupted (the program
// killed while writing): those of its pattern whose lock nobody holds. Called at start.
void RemoveInterruptedSaves(const std::string& path);

// A write beyond the file size limit (ulimit -f) then fails with EFBIG, reported like a full
// disk, instead of ending the program with SIGXFSZ. Set for the whole process; every write of
// the scheduler's files calls it first.
void ReportFileSizeLimitAsFullDisk();

// Copies the file's bytes into a new file of the given name, which must not exist yet (else
// kStreamInitError). The copy gets the source's permission bits.
StreamStatus CopyToNewFile(const std::string& source, const std::string& name);

}  // namespace klw
