#include "core/files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/files/backup_proof.h"
#include "core/files/file_descriptor.h"
#include "core/files/file_io.h"
#include "core/files/in_place_backup.h"
#include "core/files/killed_writers.h"
#include "core/files/link_walk.h"
#include "core/files/temp_file.h"
#include "core/files/write_lock.h"
#include "core/files/write_signals.h"
#include "core/messages.h"
#include "core/user_error.h"

namespace core {
namespace {

using Step = FileFailure::Step;

// A multiple of the proof's block: the in-place write's pieces start on a block.
constexpr std::size_t kStagedSize = 256 * kProofBlockSize;

int WriteContent(int fd, const FileContent& content, std::string& buffer) {
    return content.ForEachPiece([fd](std::string_view piece) { return WriteAll(fd, piece); },
                                buffer);
}

// Whether this process, with its effective ids, may write the file named name in the folder
// dir ("." for the folder itself).
bool MayWrite(int dir, const char* name) {
    return ::faccessat(dir, name, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

// Devices and FIFOs are written as streams: replacing them would break every other user. The
// file is the one examined (probe, open for its path only), opened again for writing through
// the process's own view of it, which may wait for a FIFO's reader.
std::optional<FileFailure> WriteStream(int probe, const std::string& target,
                                       const FileContent& content, std::string& buffer) {
    const std::string examined = "/proc/self/fd/" + std::to_string(probe);
    FileDescriptor file(::open(examined.c_str(), O_WRONLY | O_CLOEXEC));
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
// were written whole: on every way out of the write, an exception included. The backup goes
// once the file is whole again, new or previous; a put-back that fails leaves it.
class PutBackUnlessWritten {
public:
    PutBackUnlessWritten(int fd, std::string_view previous, InPlaceBackup& backup)
        : fd_(fd), previous_(previous), backup_(backup) {}
    PutBackUnlessWritten(const PutBackUnlessWritten&) = delete;
    PutBackUnlessWritten& operator=(const PutBackUnlessWritten&) = delete;
    ~PutBackUnlessWritten() {
        if (!done_) {
            if (const int error = PutBackNow(); error != 0) {
                static_cast<void>(backup_.KeptAfterFailedPutBack(error, {}));
            }
        }
    }

    // 0, or the error number of the put-back (the backup then stays).
    int PutBackNow() {
        done_ = true;
        const int error = PutPreviousBack(
            fd_, previous_.size(), [this](std::uint64_t offset, std::size_t size, char* into) {
                previous_.copy(into, size, static_cast<std::size_t>(offset));
                return 0;
            });
        if (error == 0) {
            backup_.Discard();
        }
        return error;
    }

    void Written() {
        done_ = true;
        backup_.Discard();
    }

private:
    int fd_;
    std::string_view previous_;
    InPlaceBackup& backup_;
    bool done_ = false;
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
// and, where the folder allows, kept in a synced backup beside it until the file is whole again;
// any failure puts them back, so the file ends either new or as it was, and where even that
// fails the backup stays.
std::optional<FileFailure> WriteInPlace(const WalkedPath& walked, int fd,
                                        const FileContent& content, std::string& buffer) {
    const std::string target = walked.Path();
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
    if (MayWrite(walked.folder.get(), ".")) {
        if (auto failure = backup.Keep(walked, fd, previous, content.size(), BlockDigests(content))) {
            return failure;
        }
    }
    PutBackUnlessWritten putBack(fd, previous, backup);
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
        const FileFailure failure{Step::Write, error, target};
        if (const int putBackError = putBack.PutBackNow(); putBackError != 0) {
            return backup.KeptAfterFailedPutBack(putBackError, failure);
        }
        return failure;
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
bool MustWriteInPlace(const struct stat& previous, const WalkedPath& target) {
    return previous.st_nlink > 1 || !MayWrite(target.folder.get(), ".");
}

// lockedFd: the previous file, open and locked, or -1 (previous is then nullptr).
std::optional<FileFailure> WriteThroughTemp(const WalkedPath& walked, int lockedFd,
                                            const FileContent& content, const struct stat* previous,
                                            WriteInProgress& progress, std::string& buffer) {
    const std::string target = walked.Path();
    TempFile temp;
    if (const int error = TempFile::Create(walked.folder.get(), walked.name, temp); error != 0) {
        return FileFailure{Step::Create, error, target};
    }
    progress.setTemp(temp.folder(), temp.name().c_str());
    if (previous != nullptr && !TakeOverAttributes(temp.fd(), *previous)) {
        temp.Remove();
        progress.setTemp(-1, nullptr);
        return WriteInPlace(walked, lockedFd, content, buffer);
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
    if (error = temp.MoveTo(walked.name); error != 0) {
        return FileFailure{Step::Create, error, target};
    }
    progress.setTemp(-1, nullptr);
    SyncFolder(walked.folder.get());
    return std::nullopt;
}

std::optional<FileFailure> WriteRegular(const WalkedPath& walked, int lockedFd,
                                        const FileContent& content, const struct stat* previous,
                                        WriteInProgress& progress, std::string& buffer) {
    if (previous != nullptr) {
        // A file we may not write stays protected, although a rename could replace it.
        if (!MayWrite(walked.folder.get(), walked.name.c_str())) {
            return FileFailure{Step::Create, errno, walked.Path()};
        }
        if (MustWriteInPlace(*previous, walked)) {
            return WriteInPlace(walked, lockedFd, content, buffer);
        }
    }
    return WriteThroughTemp(walked, lockedFd, content, previous, progress, buffer);
}

// In a folder others may write, a file of another user than us or the folder's owner is not
// written into (the kernel's rule for regular files in sticky folders, applied to every such
// folder): it is hers, and what she put in it must not become ours or outlive our write.
std::optional<FileFailure> RefuseOthersFile(const WalkedPath& walked, const struct stat& file) {
    struct stat folder {};
    if (file.st_uid == ::geteuid() || !OthersMayWrite(walked.folder.get()) ||
        (::fstat(walked.folder.get(), &folder) == 0 && file.st_uid == folder.st_uid)) {
        return std::nullopt;
    }
    return FileFailure{Step::Create, EACCES, walked.Path(),
                       FormatMessage(messages::kForeignTarget, UserName(file.st_uid))};
}

// A failure names the file as the caller named it, not the end of its links (a backup that
// cannot be put back is named itself).
std::optional<FileFailure> NamedAs(std::optional<FileFailure> failure, const std::string& path) {
    if (failure && failure->step != Step::PutBack) {
        failure->path = path;
    }
    return failure;
}

// The file the walk reached, open for its path only and not followed (a kernel link excepted);
// info: what it is. Empty with errno ENOENT where there is none yet.
FileDescriptor Examine(const WalkedPath& walked, struct stat& info) {
    const int follow = walked.kernelLink ? 0 : O_NOFOLLOW;
    FileDescriptor file(
        ::openat(walked.folder.get(), walked.name.c_str(), O_PATH | follow | O_CLOEXEC));
    if (file.isOpen() && ::fstat(file.get(), &info) != 0) {
        return {};
    }
    return file;
}

std::optional<FileFailure> ReplaceTarget(const std::string& path, const FileContent& content) {
    if (path.empty()) {
        return FileFailure{Step::Create, ENOENT, path};  // no file named (an editor without lists)
    }
    // The new file must take the place of the file itself, not of a link to it.
    WalkedPath walked;
    if (auto failure = WalkPath(path, Step::Create, walked)) {
        return failure;
    }
    // Taken before the write begins: memory running out cannot stop it half way.
    std::string buffer = content.PieceBuffer();
    struct stat existing {};
    const FileDescriptor examined = Examine(walked, existing);
    if (!examined.isOpen() && errno != ENOENT) {
        return FileFailure{Step::Create, errno, path};
    }
    if (examined.isOpen()) {
        if (S_ISCHR(existing.st_mode) || S_ISBLK(existing.st_mode) || S_ISFIFO(existing.st_mode)) {
            // May wait for a reader: Ctrl+C must still end it.
            return WriteStream(examined.get(), path, content, buffer);
        }
        if (!S_ISREG(existing.st_mode)) {
            // A link here was put in after the walk: it is not followed.
            const int error = S_ISDIR(existing.st_mode)   ? EISDIR
                              : S_ISLNK(existing.st_mode) ? ELOOP
                                                          : EINVAL;
            return FileFailure{Step::Create, error, path};
        }
    }
    // Waiting for another writer, Ctrl+C still ends the program.
    WriteLock lock;
    if (auto failure = lock.Take(walked)) {
        return failure;
    }
    if (lock.fd() >= 0 && ::fstat(lock.fd(), &existing) == 0) {
        if (auto refused = RefuseOthersFile(walked, existing)) {
            return refused;
        }
    }
    if (auto failure = CleanUpAfterKilledWriters(walked, lock.fd())) {
        return failure;
    }
    // From here a signal waits until the file is whole again and no temporary file is left.
    WriteInProgress progress;
    const bool hasPrevious = lock.fd() >= 0 && ::fstat(lock.fd(), &existing) == 0;
    return WriteRegular(walked, lock.fd(), content, hasPrevious ? &existing : nullptr, progress,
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
    WalkedPath walked;
    if (path.empty() || WalkPath(path, Step::Open, walked)) {
        return std::nullopt;
    }
    return BytesAfterPutBack(walked);
}

void RequireFollowableForWrite(const std::string& path) {
    WalkedPath walked;
    if (auto failure = WalkPath(path, Step::Create, walked)) {
        throw FileError(*failure);
    }
    struct stat existing {};
    if (::fstatat(walked.folder.get(), walked.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(existing.st_mode)) {
        if (auto refused = NamedAs(RefuseOthersFile(walked, existing), path)) {
            throw FileError(*refused);
        }
    }
}

void RecoverInterruptedWrite(const std::string& path, LeftoverAction action) {
    WalkedPath walked;
    struct stat info {};
    if (path.empty() || WalkPath(path, Step::Open, walked) ||
        ::fstatat(walked.folder.get(), walked.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode)) {
        return;  // nothing of ours to put right
    }
    if (const auto failure = NamedAs(PutRightBeside(walked, action), path)) {
        throw FileError(*failure);
    }
}

}  // namespace core
