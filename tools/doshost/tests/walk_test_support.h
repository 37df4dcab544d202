#pragma once

// Helpers of the directory search and walk tests.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace dos {

// Removes a directory tree through handles, so that no path length limits it.
inline void RemoveTreeAt(int parent, const char* name) {
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        std::vector<std::string> names;
        if (DIR* dir = fdopendir(dup(fd))) {
            while (const dirent* d = readdir(dir)) {
                if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) {
                    names.emplace_back(d->d_name);
                }
            }
            closedir(dir);
        }
        for (const std::string& entry : names) {
            if (unlinkat(fd, entry.c_str(), 0) != 0) {
                RemoveTreeAt(fd, entry.c_str());
            }
        }
        close(fd);
    }
    unlinkat(parent, name, AT_REMOVEDIR);
}

inline void RemoveTree(const std::string& path) {
    RemoveTreeAt(AT_FDCWD, path.c_str());
}

}  // namespace dos
