#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klw {

// Whole-file access for the scheduler's own files, over POSIX calls.

inline constexpr std::size_t kNoReadLimit = static_cast<std::size_t>(-1);

// The first `limit` bytes of a file (all of them by default), or nothing when it cannot be
// opened for reading. With forWriting the file must also be writable (the list file is opened for
// reading and writing at start). `fileSize` receives the whole file's size.
std::optional<std::vector<std::uint8_t>> ReadBoundedFileBytes(const std::string& path,
                                                              bool forWriting,
                                                              std::size_t limit = kNoReadLimit,
                                                              std::uint64_t* fileSize = nullptr);

// An open file descriptor, closed at the end of its scope.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();
    int get() const { return fd_; }
    // Closes now and reports whether the close succeeded.
    bool Close();

  private:
    int fd_;
};

// A file counts as write-protected when it cannot be opened for writing or when no write bit is
// set in its mode. The second test is the DOS read-only attribute's meaning, and keeps a
// write-protected file protected also for a user (root) whom the kernel would let write anyway.
bool IsWriteProtected(const std::string& path);

bool FileExists(const std::string& path);

// The file a name stands for: a symbolic link's target, else the name itself.
std::string FollowLink(const std::string& path);

// ".NAME.<suffix>" beside the file `target`: where files that belong to its saves lie.
std::string CompanionPath(const std::string& target, std::string_view suffix);

// Makes a missing directory, and its missing parents, for the user alone (0700), as the
// desktop's base directory rules ask of the data directory. True when it is there afterwards.
bool MakeMissingDirectory(const std::string& directory);

// A 64-bit check sum (FNV-1a) of the bytes: for names and records of the program's own, not
// against anyone who means harm.
std::uint64_t CheckSum(const void* bytes, std::size_t size);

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

// The stream status for the errno of a failed write: a full disk, a quota or the file size limit
// are kStreamWriteError, anything else kStreamError.
StreamStatus StatusOfWriteError(int error);

// Writes all bytes, going on after interruptions.
StreamStatus WriteAllBytes(int fd, std::string_view bytes);

// Cuts a file back to the size it had before a write that the disk took only in part. False when
// it could not be cut: the caller has reported the write as failed either way.
bool CutBackTo(int fd, std::uint64_t size);

// Writes the bytes to a new file beside `path` and only then renames it over `path`, so the old
// file stays whole until the new one is complete (a full disk, a crash). A symbolic link is
// followed: its target is replaced, the link stays. The old file's permission bits are kept; a
// new file gets 0666 under the umask. A directory of the path that is missing (deleted while the
// program runs) is made again, as MakeMissingDirectory makes it.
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
