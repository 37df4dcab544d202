/*
 * Presents the Linux directory tree as the single DOS drive C and wraps the system calls for the
 * current directory.
 */
#include "drives.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace dos {

bool SelectDrive(char letter) {
    return letter == 'C' || letter == 'c';
}

char CurrentDrive() {
    return 'C';
}

std::string DriveRoot(char /*letter*/) {
    const char* root = std::getenv("DOSHOST_ROOT");
    if (root == nullptr || *root == '\0') {
        return "/";
    }
    std::string path(root);
    if (path.back() != '/') {
        path += '/';
    }
    return path;
}

std::string CurrentDirectory() {
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        // ERANGE means the path did not fit: the buffer doubles from 4096 bytes up to 2 MiB, then
        // the result is empty.
        if (errno != ERANGE || buffer.size() > (1u << 20)) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

bool ChangeDirectory(const std::string& path) {
    return chdir(path.c_str()) == 0;
}

std::string EnumerateDrives() {
    const char drive = CurrentDrive();
    const std::string dir = CurrentDirectory();
    std::string drives;
    // 'C' is selected and 'D' fails, which ends the loop with "C".
    for (char letter = 'C'; letter <= 'Z' && SelectDrive(letter); ++letter) {
        drives += letter;
    }
    SelectDrive(drive);
    // An empty name means the directory could not be read, so there is none to go back to.
    if (!dir.empty()) {
        ChangeDirectory(dir);
    }
    return drives;
}

}  // namespace dos
