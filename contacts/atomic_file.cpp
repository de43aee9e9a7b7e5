#include "contacts/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

#include "contacts/messages.h"
#include "contacts/user_error.h"

namespace contacts {
namespace {

namespace fs = std::filesystem;
using Step = WriteFailure::Step;

// The file a (possibly chained, possibly dangling) symlink finally names.
std::string FollowLinks(const std::string& path) {
    fs::path current(path);
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error))) {
            break;
        }
        const fs::path next = fs::read_symlink(current, error);
        if (error) {
            break;
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return current.string();
}

// 0, or the error number of the write that failed.
int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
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
    }
    return 0;
}

struct TempFile {
    int fd;
    std::string path;
};

std::optional<TempFile> CreateTempBeside(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    const fs::path targetPath(target);
    const fs::path folder = targetPath.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A hidden name that does not end in ".kontakt", so no enumeration ever lists it.
        std::string name = ".";
        name += targetPath.filename().string();
        name += ".tmp";
        name += std::to_string(::getpid());
        name += '_';
        name += std::to_string(counter++);
        const std::string path = (folder / name).string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return TempFile{fd, path};
        }
        if (errno != EEXIST) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<WriteFailure> WriteInPlace(const std::string& target, std::string_view bytes) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return WriteFailure{Step::Create, errno};
    }
    int error = WriteAll(fd, bytes);
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    return error == 0 ? std::nullopt : std::optional(WriteFailure{Step::Write, error});
}

}  // namespace

std::optional<WriteFailure> TryReplaceFile(const std::string& path, std::string_view bytes) {
    if (path.empty()) {
        return WriteFailure{Step::Create, ENOENT};  // no file named (an editor without lists)
    }
    const std::string target = FollowLinks(path);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        return WriteFailure{Step::Create, EISDIR};
    }
    // A file we may not write stays protected, although a rename could replace it.
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        return WriteFailure{Step::Create, errno};
    }
    const std::optional<TempFile> temp = CreateTempBeside(target);
    if (!temp) {
        return WriteInPlace(target, bytes);
    }
    if (exists) {
        // Best effort: the contents matter more than the mode.
        static_cast<void>(::fchmod(temp->fd, existing.st_mode & 07777));
    }
    int error = WriteAll(temp->fd, bytes);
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
    return std::nullopt;
}

void ReplaceFile(const std::string& path, std::string_view bytes) {
    const std::optional<WriteFailure> failure = TryReplaceFile(path, bytes);
    if (!failure) {
        return;
    }
    if (failure->step == Step::Create) {
        throw UserError(FormatMessage(messages::kCannotCreate, path));
    }
    throw UserError(messages::kStreamWriteError);
}

}  // namespace contacts
