#include "contacts/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <filesystem>

#include "contacts/file_io.h"
#include "contacts/messages.h"
#include "contacts/user_error.h"
#include "contacts/write_signals.h"

namespace contacts {
namespace {

namespace fs = std::filesystem;
using Step = WriteFailure::Step;

constexpr int kMaxLinkHops = 40;

// The file a (possibly chained, possibly dangling) symlink finally names; ELOOP for a loop.
std::optional<WriteFailure> FollowLinks(const std::string& path, std::string& target) {
    fs::path current(path);
    for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error))) {
            target = current.string();
            return std::nullopt;
        }
        const fs::path next = fs::read_symlink(current, error);
        if (error) {
            return WriteFailure{Step::Create, error.value()};
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return WriteFailure{Step::Create, ELOOP};
}

std::string FolderOf(const std::string& file) {
    const std::string folder = fs::path(file).parent_path().string();
    return folder.empty() ? "." : folder;
}

// 0, or the error number of the write that failed.
int WriteAll(int fd, std::string_view bytes, off_t offset = -1) {
    while (!bytes.empty()) {
        const ssize_t written = offset < 0 ? ::write(fd, bytes.data(), bytes.size())
                                           : ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return errno;
        }
        if (written == 0) {
            return EIO;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        if (offset >= 0) {
            offset += written;
        }
    }
    return 0;
}

int WriteAll(int fd, const FileContent& content, off_t offset = -1) {
    return content.ForEachPiece([fd, &offset](std::string_view piece) {
        const int error = WriteAll(fd, piece, offset);
        if (offset >= 0) {
            offset += static_cast<off_t>(piece.size());
        }
        return error;
    });
}

// Temporary files are named "." + target name + ".tmp" + pid + "_" + counter: hidden, never
// ending in ".kontakt", and with the pid that tells a live writer from a killed one.
std::string TempPrefix(const std::string& target) {
    const std::string folder = FolderOf(target);
    long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0) {
        nameMax = 255;
    }
    constexpr std::size_t kReserved = 1 + 4 + 10 + 1 + 10;  // ".", ".tmp", pid, "_", counter
    std::string name = fs::path(target).filename().string();
    const auto room = static_cast<std::size_t>(nameMax) > kReserved
                          ? static_cast<std::size_t>(nameMax) - kReserved
                          : std::size_t{1};
    if (name.size() > room) {
        name.resize(room);
    }
    return (fs::path(folder) / ("." + name + ".tmp")).string();
}

struct TempFile {
    int fd;
    std::string path;
};

std::optional<TempFile> CreateTempBeside(const std::string& target, int& error) {
    static std::atomic<unsigned> counter{0};
    const std::string prefix = TempPrefix(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path =
            prefix + std::to_string(::getpid()) + '_' + std::to_string(counter++);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return TempFile{fd, path};
        }
        if (errno != EEXIST) {
            break;
        }
    }
    error = errno;
    return std::nullopt;
}

// The pid in a temporary file name of ours ("<pid>_<counter>"), or 0 when the name is not one.
pid_t WriterOfTemp(std::string_view suffix) {
    const std::size_t underscore = suffix.find('_');
    if (underscore == std::string_view::npos || underscore == 0 ||
        underscore + 1 == suffix.size()) {
        return 0;
    }
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(suffix.data(), suffix.data() + underscore, pid);
    const bool digitsAfter =
        suffix.find_first_not_of("0123456789", underscore + 1) == std::string_view::npos;
    return error == std::errc{} && end == suffix.data() + underscore && digitsAfter ? pid : 0;
}

// Removes temporary files of this target that a killed writer left behind.
void RemoveStaleTemps(const std::string& target) {
    const fs::path prefix(TempPrefix(target));
    const std::string folder = prefix.parent_path().string();
    const std::string namePrefix = prefix.filename().string();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(namePrefix)) {
            continue;
        }
        const pid_t writer = WriterOfTemp(name.substr(namePrefix.size()));
        if (writer > 0 && ::kill(writer, 0) != 0 && errno == ESRCH) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

// Whether this process, with its effective ids, may write path.
bool MayWrite(const std::string& path) {
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Makes a rename durable: without it a power loss may bring back the previous name.
void SyncFolder(const std::string& file) {
    const int fd = ::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // The new file is already in place; a folder that cannot be synced changes nothing.
        static_cast<void>(::fsync(fd));
        ::close(fd);
    }
}

// Devices and FIFOs are written as streams: replacing them would break every other user.
std::optional<WriteFailure> WriteStream(const std::string& target, const FileContent& content) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return WriteFailure{Step::Create, errno};
    }
    int error = WriteAll(fd, content);
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    return error == 0 ? std::nullopt : std::optional(WriteFailure{Step::Write, error});
}

// Overwrites the file itself. The previous bytes are read first and put back if any step
// fails, so the file ends either new or as it was.
std::optional<WriteFailure> WriteInPlace(const std::string& target, const FileContent& content) {
    const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return WriteFailure{Step::Create, errno};
    }
    struct stat info {};
    std::string previous;
    int error = ::fstat(fd, &info) != 0
                    ? errno
                    : ReadToEnd(fd, previous, static_cast<std::size_t>(info.st_size));
    if (error != 0) {
        ::close(fd);
        return WriteFailure{Step::Create, error};
    }
    const auto size = static_cast<off_t>(content.size());
    if (content.size() > previous.size()) {
        // Reserve the space first: a full disk then fails before a byte is changed.
        const int reserved = ::posix_fallocate(fd, 0, size);
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
            error = reserved;
        }
    }
    if (error == 0) {
        error = WriteAll(fd, content, 0);
    }
    if (error == 0 && ::ftruncate(fd, size) != 0) {
        error = errno;
    }
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    if (error != 0) {
        static_cast<void>(WriteAll(fd, previous, 0));
        static_cast<void>(::ftruncate(fd, static_cast<off_t>(previous.size())));
        static_cast<void>(::fsync(fd));
    }
    ::close(fd);
    return error == 0 ? std::nullopt : std::optional(WriteFailure{Step::Write, error});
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

std::optional<WriteFailure> WriteThroughTemp(const std::string& target, const FileContent& content,
                                             const struct stat* previous,
                                             WriteInProgress& progress) {
    int error = 0;
    const std::optional<TempFile> temp = CreateTempBeside(target, error);
    if (!temp) {
        return WriteFailure{Step::Create, error};
    }
    progress.setTempPath(temp->path.c_str());
    if (previous != nullptr && !TakeOverAttributes(temp->fd, *previous)) {
        ::close(temp->fd);
        ::unlink(temp->path.c_str());
        progress.setTempPath(nullptr);
        return WriteInPlace(target, content);
    }
    error = WriteAll(temp->fd, content);
    if (error == 0 && ::fsync(temp->fd) != 0) {
        error = errno;
    }
    if (::close(temp->fd) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temp->path.c_str());
        return WriteFailure{Step::Write, error};
    }
    if (::rename(temp->path.c_str(), target.c_str()) != 0) {
        error = errno;
        ::unlink(temp->path.c_str());
        return WriteFailure{Step::Create, error};
    }
    progress.setTempPath(nullptr);
    SyncFolder(target);
    return std::nullopt;
}

std::optional<WriteFailure> WriteRegular(const std::string& target, const FileContent& content,
                                         const struct stat* previous, WriteInProgress& progress) {
    if (previous != nullptr) {
        // A file we may not write stays protected, although a rename could replace it.
        if (!MayWrite(target)) {
            return WriteFailure{Step::Create, errno};
        }
        if (MustWriteInPlace(*previous, target)) {
            return WriteInPlace(target, content);
        }
    }
    return WriteThroughTemp(target, content, previous, progress);
}

}  // namespace

std::optional<WriteFailure> TryReplaceFile(const std::string& path, const FileContent& content) {
    if (path.empty()) {
        return WriteFailure{Step::Create, ENOENT};  // no file named (an editor without lists)
    }
    struct stat existing {};
    // stat follows every kind of link, /proc/self/fd/1 included; ELOOP ends a link loop here.
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) {
        return WriteFailure{Step::Create, errno};
    }
    if (exists &&
        (S_ISCHR(existing.st_mode) || S_ISBLK(existing.st_mode) || S_ISFIFO(existing.st_mode))) {
        return WriteStream(path, content);  // may wait for a reader: Ctrl+C must still end it
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        return WriteFailure{Step::Create, S_ISDIR(existing.st_mode) ? EISDIR : EINVAL};
    }
    // The new file must take the place of the file itself, not of a link to it.
    std::string target;
    if (const auto failure = FollowLinks(path, target)) {
        return failure;
    }
    // From here a signal waits until the file is whole again and no temporary file is left.
    WriteInProgress progress;
    const auto failure = WriteRegular(target, content, exists ? &existing : nullptr, progress);
    if (!failure) {
        RemoveStaleTemps(target);
    }
    return failure;
}

std::optional<WriteFailure> TryReplaceFile(const std::string& path, std::string_view bytes) {
    return TryReplaceFile(path, FileContent(bytes));
}

void ReplaceFile(const std::string& path, std::string_view bytes) {
    ReplaceFile(path, FileContent(bytes));
}

void ReplaceFile(const std::string& path, const FileContent& content) {
    const std::optional<WriteFailure> failure = TryReplaceFile(path, content);
    if (!failure) {
        return;
    }
    if (failure->step == Step::Create) {
        throw UserError(messages::kCannotCreate, path);
    }
    throw UserError(messages::kStreamWriteError);
}

}  // namespace contacts
