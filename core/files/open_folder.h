#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace core {

struct FolderCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

/// A folder opened for reading its entries, closed when it goes.
using OpenFolder = std::unique_ptr<DIR, FolderCloser>;

/// Opens the folder name in the folder dir (no link) for reading its entries; empty with errno
/// set when it cannot be opened.
inline OpenFolder OpenFolderIn(int dir, const char* name) {
    const int fd = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return OpenFolder();
    }
    DIR* folder = ::fdopendir(fd);
    if (folder == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return OpenFolder(folder);
}

}  // namespace core
