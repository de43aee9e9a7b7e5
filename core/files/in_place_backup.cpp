#include "core/files/in_place_backup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/files/backup_proof.h"
#include "core/files/error_cause.h"
#include "core/files/file_io.h"
#include "core/files/leftover_notes.h"
#include "core/messages.h"
#include "core/user_error.h"

namespace core {

std::optional<FileFailure> InPlaceBackup::Keep(const WalkedPath& walked, int targetFd,
                                               std::string_view previous, std::uint64_t newSize,
                                               const std::vector<Sha256::Digest>& newBlocks) {
    const int dir = walked.folder.get();
    const std::string& name = walked.name;
    const std::string target = walked.Path();
    const std::optional<FileIdentity> identity = IdentityOf(targetFd);
    if (!identity) {
        return FileFailure{FileFailure::Step::Create, errno, target};
    }
    const std::string head = BackupHead(name, *identity, previous, newSize, newBlocks);
    // Readable by its writer only, whatever the file it keeps allows or the umask says: a run
    // puts back only a backup of exactly this form.
    if (const int error = TempFile::Create(dir, name, file_, 0600); error != 0) {
        return FileFailure{FileFailure::Step::Create, error, target};
    }
    int error = ::fchmod(file_.fd(), 0600) == 0 ? 0 : errno;
    if (error == 0) {
        error = WriteAll(file_.fd(), head);
    }
    if (error == 0) {
        error = WriteAll(file_.fd(), previous);
    }
    if (error == 0 && ::fsync(file_.fd()) != 0) {
        error = errno;
    }
    // Only a backup complete and synced ever carries a backup's name.
    std::string backupName;
    for (int attempt = 0; error == 0 || (error == EEXIST && attempt < 10); ++attempt) {
        backupName = HiddenNamePrefix(dir, name) + "bak" + UnpredictableSuffix();
        if (error = file_.MoveToNewName(backupName); error == 0) {
            break;
        }
    }
    if (error != 0) {
        file_.Remove();
        return FileFailure{FileFailure::Step::Write, error, target};
    }
    SyncFolder(file_.folder());
    path_ = WalkedPath{{}, walked.folderPath, backupName}.Path();
    name_ = std::move(backupName);
    target_ = target;
    return std::nullopt;
}

void InPlaceBackup::Discard() {
    if (!name_.empty()) {
        ::unlinkat(file_.folder(), name_.c_str(), 0);
        // Else a power loss could bring it back and undo a write that was finished.
        SyncFolder(file_.folder());
        name_.clear();
    }
}

FileFailure InPlaceBackup::KeptAfterFailedPutBack(int error, FileFailure writeFailure) {
    if (name_.empty()) {
        return writeFailure;
    }
    NoteLeftover(WithFullStop(FormatMessage(messages::kBackupKept, {path_, target_})));
    return FileFailure{FileFailure::Step::PutBack, error, path_};
}

}  // namespace core
