#include "core/files/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/files/file_descriptor.h"
#include "core/files/file_io.h"
#include "core/files/in_place_backup.h"
#include "core/files/killed_writers.h"
#include "core/files/temp_file.h"
#include "core/files/write_lock.h"
#include "core/files/write_signals.h"

namespace core {
namespace {

namespace fs = std::filesystem;
using Step = FileFailure::Step;

constexpr int kMaxLinkHops = 40;

// Whether the link lets whoever may write its folder choose the file we write: a link in a
// folder others may write, owned neither by us nor by the folder's owner. The kernel refuses
// such links in sticky world-writable folders only; we refuse them wherever others may write.
bool IsForeignLink(const fs::path& link) {
    struct stat linkInfo {};
    struct stat folderInfo {};
    if (::lstat(link.c_str(), &linkInfo) != 0 ||
        ::stat(FolderOf(link.string()).c_str(), &folderInfo) != 0) {
        return false;
    }
    const bool othersMayWrite = (folderInfo.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return othersMayWrite && linkInfo.st_uid != ::geteuid() && linkInfo.st_uid != folderInfo.st_uid;
}

// The file a (possibly chained, possibly dangling) symlink finally names; ELOOP for a loop,
// EACCES for a link someone else may have planted.
std::optional<FileFailure> FollowLinks(const std::string& path, std::string& target) {
    fs::path current(path);
    for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error))) {
            target = current.string();
            return std::nullopt;
        }
        if (IsForeignLink(current)) {
            return FileFailure{Step::Create, EACCES, path};
        }
        const fs::path next = fs::read_symlink(current, error);
        if (error) {
            return FileFailure{Step::Create, error.value(), path};
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return FileFailure{Step::Create, ELOOP, path};
}

int WriteContent(int fd, const FileContent& content, std::string& buffer, off_t offset = -1) {
    return content.ForEachPiece(
        [fd, &offset](std::string_view piece) {
            const int error = WriteAll(fd, piece, offset);
            if (offset >= 0) {
                offset += static_cast<off_t>(piece.size());
            }
            return error;
        },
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
    PutBackUnlessWritten(int fd, const std::string& previous) : fd_(fd), previous_(previous) {}
    PutBackUnlessWritten(const PutBackUnlessWritten&) = delete;
    PutBackUnlessWritten& operator=(const PutBackUnlessWritten&) = delete;
    ~PutBackUnlessWritten() {
        if (!written_) {
            static_cast<void>(OverwriteFile(fd_, previous_));
        }
    }
    void Written() { written_ = true; }

private:
    int fd_;
    const std::string& previous_;
    bool written_ = false;
};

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
    InPlaceBackup backup;
    // In a folder we may not write no backup can be kept; the bytes in memory still come back
    // on every failure short of the process being killed.
    if (MayWrite(FolderOf(target))) {
        if (auto failure = backup.Keep(target, info.st_ino, previous)) {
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
        error = WriteContent(fd, content, buffer, 0);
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
    if (const int error = CleanUpAfterKilledWriters(target, lock.fd()); error != 0) {
        return FileFailure{Step::Create, error, target};
    }
    return std::nullopt;
}

// A failure names the file as the caller named it, not the end of its links.
std::optional<FileFailure> NamedAs(std::optional<FileFailure> failure, const std::string& path) {
    if (failure) {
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

void RecoverInterruptedWrite(const std::string& path) {
    std::string target;
    struct stat info {};
    if (path.empty() || FollowLinks(path, target) || ::stat(target.c_str(), &info) != 0 ||
        !S_ISREG(info.st_mode) || !MayWrite(target)) {
        return;  // nothing of ours to put right, or nothing we may
    }
    // Opening the file to lock it would tell whatever watches it (inotify, a systemd path unit)
    // that it was written, on every run that leaves it alone.
    if (!HasLeftoversBeside(target)) {
        return;
    }
    WriteLock lock;
    if (const auto failure = NamedAs(LockAndCleanUp(target, lock), path)) {
        throw FileError(*failure);
    }
}

}  // namespace core
