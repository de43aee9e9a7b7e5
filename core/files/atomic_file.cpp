#include "core/files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/files/backup_proof.h"
#include "core/files/file_descriptor.h"
#include "core/files/file_io.h"
#include "core/files/in_place_backup.h"
#include "core/files/killed_writers.h"
#include "core/files/link_walk.h"
#include "core/files/temp_file.h"
#include "core/files/write_lock.h"
#include "core/files/write_signals.h"

namespace core {
namespace {

namespace fs = std::filesystem;
using Step = FileFailure::Step;

// A multiple of the proof's block: the in-place write's pieces start on a block.
constexpr std::size_t kStagedSize = 256 * kProofBlockSize;

int WriteContent(int fd, const FileContent& content, std::string& buffer) {
    return content.ForEachPiece([fd](std::string_view piece) { return WriteAll(fd, piece); },
                                buffer);
}

// Whether this process, with its effective ids, may write path.
bool MayWrite(const std::string& path) {
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Devices and FIFOs are written as streams: replacing them would break every other user.
std::optional<FileFailure> WriteStream(const std::string& target, const FileContent& content,
                                       std::string& buffer) {
    FileDescriptor file(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
    if (!file.isOpen()) {
        return FileFailure{Step::Create, errno, target};
    }
    int error = WriteContent(file.get(), content, buffer);
    if (const int closeError = file.close(); error == 0) {
        error = closeError;
    }
    return error == 0 ? std::nullopt : std::optional(FileFailure{Step::Write, error, target});
}

// Puts the previous bytes and length back into a file written in place unless the new bytes
// were written whole: on every way out of the write, an exception included.
class PutBackUnlessWritten {
public:
    PutBackUnlessWritten(int fd, std::string_view previous) : fd_(fd), previous_(previous) {}
    PutBackUnlessWritten(const PutBackUnlessWritten&) = delete;
    PutBackUnlessWritten& operator=(const PutBackUnlessWritten&) = delete;
    ~PutBackUnlessWritten() {
        if (!written_) {
            static_cast<void>(PutPreviousBack(
                fd_, previous_.size(), [this](std::uint64_t offset, std::size_t size, char* into) {
                    previous_.copy(into, size, static_cast<std::size_t>(offset));
                    return 0;
                }));
        }
    }
    void Written() { written_ = true; }

private:
    int fd_;
    std::string_view previous_;
    bool written_ = false;
};

// Writes content over the file from its start in pieces that begin on a block of the backup's
// proof (staged in buffer), so that a write cut short leaves whole blocks of the new bytes.
int WriteInBlocks(int fd, const FileContent& content, std::string& pieces, std::string& staged) {
    off_t offset = 0;
    staged.clear();
    const auto flush = [fd, &offset, &staged] {
        const int error = WriteAll(fd, staged, offset);
        offset += static_cast<off_t>(staged.size());
        staged.clear();
        return error;
    };
    const int error = content.ForEachPiece(
        [&](std::string_view piece) {
            while (!piece.empty()) {
                const std::size_t taken = std::min(piece.size(), kStagedSize - staged.size());
                staged.append(piece.substr(0, taken));
                piece.remove_prefix(taken);
                if (staged.size() == kStagedSize) {
                    if (const int failed = flush(); failed != 0) {
                        return failed;
                    }
                }
            }
            return 0;
        },
        pieces);
    return error != 0 ? error : flush();
}

// Overwrites the file itself (fd: open for writing, locked). The previous bytes are read first
// and, where the folder allows, kept in a synced backup beside it until the new bytes are
// synced; any failure puts them back, so the file ends either new or as it was.
std::optional<FileFailure> WriteInPlace(const std::string& target, int fd,
                                        const FileContent& content, std::string& buffer) {
    struct stat info {};
    std::string previous;
    int error = ::fstat(fd, &info) != 0 || ::lseek(fd, 0, SEEK_SET) != 0
                    ? errno
                    : ReadToEnd(fd, previous, static_cast<std::size_t>(info.st_size));
    if (error != 0) {
        return FileFailure{Step::Create, error, target};
    }
    // Taken before the backup: memory running out cannot stop the write half way.
    std::string staged;
    staged.reserve(kStagedSize);
    InPlaceBackup backup;
    // In a folder we may not write no backup can be kept; the bytes in memory still come back
    // on every failure short of the process being killed.
    if (MayWrite(FolderOf(target))) {
        if (auto failure =
                backup.Keep(target, fd, previous, content.size(), BlockDigests(content))) {
            return failure;
        }
    }
    PutBackUnlessWritten putBack(fd, previous);
    const auto size = static_cast<off_t>(content.size());
    if (content.size() > previous.size()) {
        // Reserve the space first: a full disk then fails before a byte is changed.
        const int reserved = ::posix_fallocate(fd, 0, size);
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
            error = reserved;
        }
    }
    if (error == 0) {
        error = WriteInBlocks(fd, content, buffer, staged);
    }
    if (error == 0 && ::ftruncate(fd, size) != 0) {
        error = errno;
    }
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    if (error != 0) {
        return FileFailure{Step::Write, error, target};
    }
    putBack.Written();
    return std::nullopt;
}

// Gives the new file the previous file's owner, group and permission bits; false where that
// is not allowed (another user's file, a group we are not in).
bool TakeOverAttributes(int fd, const struct stat& previous) {
    struct stat created {};
    if (::fstat(fd, &created) != 0) {
        return false;
    }
    if (created.st_uid != previous.st_uid || created.st_gid != previous.st_gid) {
        const uid_t owner =
            created.st_uid == previous.st_uid ? static_cast<uid_t>(-1) : previous.st_uid;
        const gid_t group =
            created.st_gid == previous.st_gid ? static_cast<gid_t>(-1) : previous.st_gid;
        if (::fchown(fd, owner, group) != 0) {
            return false;
        }
    }
    // After the owner: changing it clears the set-id bits.
    return ::fchmod(fd, previous.st_mode & 07777) == 0;
}

// The previous file can be replaced by a new one only where nothing else depends on its inode.
bool MustWriteInPlace(const struct stat& previous, const std::string& target) {
    return previous.st_nlink > 1 || !MayWrite(FolderOf(target));
}

// lockedFd: the previous file, open and locked, or -1 (previous is then nullptr).
std::optional<FileFailure> WriteThroughTemp(const std::string& target, int lockedFd,
                                            const FileContent& content, const struct stat* previous,
                                            WriteInProgress& progress, std::string& buffer) {
    const std::string folder = FolderOf(target);  // before the write: it must not fail after
    TempFile temp;
    if (const int error = TempFile::Create(target, temp); error != 0) {
        return FileFailure{Step::Create, error, target};
    }
    progress.setTempPath(temp.path().c_str());
    if (previous != nullptr && !TakeOverAttributes(temp.fd(), *previous)) {
        temp.Remove();
        progress.setTempPath(nullptr);
        return WriteInPlace(target, lockedFd, content, buffer);
    }
    int error = WriteContent(temp.fd(), content, buffer);
    // fsync reports every write error, a network share's too; the file stays open, and so
    // locked, until it is in place.
    if (error == 0 && ::fsync(temp.fd()) != 0) {
        error = errno;
    }
    if (error != 0) {
        return FileFailure{Step::Write, error, target};
    }
    if (error = temp.MoveTo(target); error != 0) {
        return FileFailure{Step::Create, error, target};
    }
    progress.setTempPath(nullptr);
    SyncFolder(folder);
    return std::nullopt;
}

std::optional<FileFailure> WriteRegular(const std::string& target, int lockedFd,
                                        const FileContent& content, const struct stat* previous,
                                        WriteInProgress& progress, std::string& buffer) {
    if (previous != nullptr) {
        // A file we may not write stays protected, although a rename could replace it.
        if (!MayWrite(target)) {
            return FileFailure{Step::Create, errno, target};
        }
        if (MustWriteInPlace(*previous, target)) {
            return WriteInPlace(target, lockedFd, content, buffer);
        }
    }
    return WriteThroughTemp(target, lockedFd, content, previous, progress, buffer);
}

// Takes the write lock of target (no link) and, holding it, undoes what writers killed
// outright left beside it.
std::optional<FileFailure> LockAndCleanUp(const std::string& target, WriteLock& lock) {
    if (auto failure = lock.Take(target)) {
        return failure;
    }
    return CleanUpAfterKilledWriters(target, lock.fd());
}

// A failure names the file as the caller named it, not the end of its links (a backup that
// cannot be put back is named itself).
std::optional<FileFailure> NamedAs(std::optional<FileFailure> failure, const std::string& path) {
    if (failure && failure->step != Step::PutBack) {
        failure->path = path;
    }
    return failure;
}

std::optional<FileFailure> ReplaceTarget(const std::string& path, const FileContent& content) {
    if (path.empty()) {
        return FileFailure{Step::Create, ENOENT, path};  // no file named (an editor without lists)
    }
    // The new file must take the place of the file itself, not of a link to it.
    std::string target;
    if (const auto failure = FollowLinks(path, target)) {
        return failure;
    }
    // Taken before the write begins: memory running out cannot stop it half way.
    std::string buffer = content.PieceBuffer();
    struct stat existing {};
    // stat follows every kind of link, /proc/self/fd/1 included; ELOOP ends a link loop here.
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) {
        return FileFailure{Step::Create, errno, path};
    }
    if (exists &&
        (S_ISCHR(existing.st_mode) || S_ISBLK(existing.st_mode) || S_ISFIFO(existing.st_mode))) {
        // May wait for a reader: Ctrl+C must still end it.
        return WriteStream(path, content, buffer);
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        return FileFailure{Step::Create, S_ISDIR(existing.st_mode) ? EISDIR : EINVAL, path};
    }
    // Waiting for another writer, Ctrl+C still ends the program.
    WriteLock lock;
    if (const auto failure = LockAndCleanUp(target, lock)) {
        return failure;
    }
    // From here a signal waits until the file is whole again and no temporary file is left.
    WriteInProgress progress;
    const bool hasPrevious = lock.fd() >= 0 && ::fstat(lock.fd(), &existing) == 0;
    return WriteRegular(target, lock.fd(), content, hasPrevious ? &existing : nullptr, progress,
                        buffer);
}

}  // namespace

std::optional<FileFailure> TryReplaceFile(const std::string& path, const FileContent& content) {
    return NamedAs(ReplaceTarget(path, content), path);
}

std::optional<FileFailure> TryReplaceFile(const std::string& path, std::string_view bytes) {
    return TryReplaceFile(path, FileContent(bytes));
}

void ReplaceFile(const std::string& path, std::string_view bytes) {
    ReplaceFile(path, FileContent(bytes));
}

void ReplaceFile(const std::string& path, const FileContent& content) {
    if (const std::optional<FileFailure> failure = TryReplaceFile(path, content)) {
        throw FileError(*failure);
    }
}

std::optional<std::string> BytesAfterRecovery(const std::string& path) {
    std::string target;
    if (path.empty() || FollowLinks(path, target)) {
        return std::nullopt;
    }
    return BytesAfterPutBack(target);
}

void RequireFollowableForWrite(const std::string& path) {
    std::string target;
    if (const std::optional<FileFailure> failure = FollowLinks(path, target)) {
        throw FileError(*failure);
    }
}

void RecoverInterruptedWrite(const std::string& path, LeftoverAction action) {
    std::string target;
    struct stat info {};
    if (path.empty() || FollowLinks(path, target) || ::lstat(target.c_str(), &info) != 0 ||
        !S_ISREG(info.st_mode)) {
        return;  // nothing of ours to put right
    }
    if (const auto failure = NamedAs(PutRightBeside(target, action), path)) {
        throw FileError(*failure);
    }
}

}  // namespace core
