#include "core/files/in_place_backup.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/files/backup_proof.h"
#include "core/files/file_io.h"

namespace core {

std::optional<FileFailure> InPlaceBackup::Keep(const std::string& target, int targetFd,
                                               std::string_view previous, std::uint64_t newSize,
                                               const std::vector<Sha256::Digest>& newBlocks) {
    const std::optional<FileIdentity> identity = IdentityOf(targetFd);
    if (!identity) {
        return FileFailure{FileFailure::Step::Create, errno, target};
    }
    const std::string head = BackupHead(std::filesystem::path(target).filename().string(),
                                        *identity, previous, newSize, newBlocks);
    std::string folder = FolderOf(target);
    // Readable by its writer only, whatever the file it keeps allows.
    if (const int error = TempFile::Create(target, file_, 0600); error != 0) {
        return FileFailure{FileFailure::Step::Create, error, target};
    }
    int error = WriteAll(file_.fd(), head);
    if (error == 0) {
        error = WriteAll(file_.fd(), previous);
    }
    if (error == 0 && ::fsync(file_.fd()) != 0) {
        error = errno;
    }
    // Only a backup complete and synced ever carries a backup's name.
    std::string path;
    for (int attempt = 0; error == 0 || (error == EEXIST && attempt < 10); ++attempt) {
        path = HiddenPrefixBeside(target) + "bak" + UnpredictableSuffix();
        if (error = file_.MoveToNewName(path); error == 0) {
            break;
        }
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
