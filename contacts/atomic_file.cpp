#include "contacts/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "contacts/messages.h"
#include "contacts/user_error.h"

namespace contacts {
namespace {

namespace fs = std::filesystem;

UserError CannotCreate(const std::string& path) {
    return UserError(FormatMessage(messages::kCannotCreate, path));
}

UserError StreamWriteError() { return UserError(messages::kStreamWriteError); }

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

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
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
        const std::string name = "." + targetPath.filename().string() + ".tmp" +
                                 std::to_string(::getpid()) + "_" + std::to_string(counter++);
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

void WriteInPlace(const std::string& shownPath, const std::string& target, std::string_view bytes) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        throw CannotCreate(shownPath);
    }
    const bool written = WriteAll(fd, bytes);
    if (::close(fd) != 0 || !written) {
        throw StreamWriteError();
    }
}

}  // namespace

void ReplaceFile(const std::string& path, std::string_view bytes) {
    const std::string target = FollowLinks(path);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        throw CannotCreate(path);
    }
    const std::optional<TempFile> temp = CreateTempBeside(target);
    if (!temp) {
        WriteInPlace(path, target, bytes);
        return;
    }
    const auto discard = [&temp] { ::unlink(temp->path.c_str()); };
    if (exists) {
        // Best effort: the contents matter more than the mode.
        static_cast<void>(::fchmod(temp->fd, existing.st_mode & 07777));
    }
    bool written = WriteAll(temp->fd, bytes) && ::fsync(temp->fd) == 0;
    written = ::close(temp->fd) == 0 && written;
    if (!written) {
        discard();
        throw StreamWriteError();
    }
    if (::rename(temp->path.c_str(), target.c_str()) != 0) {
        discard();
        throw CannotCreate(path);
    }
}

}  // namespace contacts
