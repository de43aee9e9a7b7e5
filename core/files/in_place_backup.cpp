#include "core/files/in_place_backup.h"

#include <unistd.h>

#include <cerrno>

#include "core/files/file_io.h"

namespace core {

namespace {

// HiddenPrefixBeside + "bak" + the inode number: a backup never goes back into a file that has
// replaced the one it was taken of.
std::string BackupPathOf(const std::string& target, ino_t inode) {
    return HiddenPrefixBeside(target) + "bak" + std::to_string(inode);
}

}  // namespace

std::optional<FileFailure> InPlaceBackup::Keep(const std::string& target, ino_t inode,
                                               std::string_view previous) {
    std::string path = BackupPathOf(target, inode);
    std::string folder = FolderOf(target);
    // Readable by its writer only, whatever the file it keeps allows.
    if (const int error = TempFile::Create(target, file_, 0600); error != 0) {
        return FileFailure{FileFailure::Step::Create, error, target};
    }
    int error = WriteAll(file_.fd(), previous);
    if (error == 0 && ::fsync(file_.fd()) != 0) {
        error = errno;
    }
    // Only a backup complete and synced ever carries the backup's name.
    if (error == 0) {
        error = file_.MoveTo(path);
    }
    if (error != 0) {
        file_.Remove();
        return FileFailure{FileFailure::Step::Write, error, target};
    }
    SyncFolder(folder);
    path_ = std::move(path);
    folder_ = std::move(folder);
    return std::nullopt;
}

InPlaceBackup::~InPlaceBackup() {
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        // Else a power loss could bring it back and undo a write that was finished.
        SyncFolder(folder_);
    }
}

}  // namespace core
