#pragma once

#include <dirent.h>

#include <memory>
#include <string>

namespace core {

struct FolderCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

/// A folder opened for reading its entries, closed when it goes.
using OpenFolder = std::unique_ptr<DIR, FolderCloser>;

/// Opens path for reading its entries; empty with errno set when it cannot be opened.
inline OpenFolder OpenFolderForReading(const std::string& path) {
    return OpenFolder(::opendir(path.c_str()));
}

}  // namespace core
