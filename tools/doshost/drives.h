#pragma once

#include <string>

namespace dos {

// Linux has no drive letters: the tree of every drive is the one tree from "/", which stands for
// drive C. Selecting C succeeds and every other letter fails, so a drive list from C on holds C
// alone and a search of all drives walks "/" once.
//
// DOSHOST_ROOT, when set, names the directory that stands for C's root instead of "/" (written
// with a trailing "/", as the tools join names to it); the tests use it to walk a small tree as
// the whole disk.

// Selects the drive as the current drive; false when there is no such drive. Selecting C keeps
// the current directory (a DOS drive keeps its own current directory too).
bool SelectDrive(char letter);

// The drive whose tree holds the current directory: always C.
char CurrentDrive();

// The root directory of a drive, ending in "/".
std::string DriveRoot(char letter);

// The current directory, empty when it cannot be read.
std::string CurrentDirectory();

// Makes a directory current; false when that fails.
bool ChangeDirectory(const std::string& path);

// The letters of the drives from C on, in order, up to the first letter that cannot be
// selected; the current drive and directory are the same afterwards.
std::string EnumerateDrives();

}  // namespace dos
