#include "core/files/temp_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

namespace core {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::string FolderOf(const std::string& file) {
    const std::string folder = fs::path(file).parent_path().string();
    return folder.empty() ? "." : folder;
}

void SyncFolder(const std::string& folder) {
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.isOpen()) {
        static_cast<void>(::fsync(fd.get()));
    }
}

std::string HiddenPrefixBeside(const std::string& target) {
    const std::string folder = FolderOf(target);
    long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0) {
        nameMax = 255;
    }
    // ".", ".tmp", pid, "_", counter; or ".", ".bak", a 20-digit inode number
    constexpr std::size_t kReserved = 1 + 4 + 10 + 1 + 10;
    std::string name = fs::path(target).filename().string();
    const auto room = static_cast<std::size_t>(nameMax) > kReserved
                          ? static_cast<std::size_t>(nameMax) - kReserved
                          : std::size_t{1};
    if (name.size() > room) {
        name.resize(room);
    }
    return (fs::path(folder) / ("." + name + ".")).string();
}

int TempFile::Create(const std::string& target, TempFile& temp, mode_t mode) {
    static std::atomic<unsigned> counter{0};
    const std::string prefix =
        HiddenPrefixBeside(target) + "tmp" + std::to_string(::getpid()) + '_';
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = prefix + std::to_string(counter++);
        FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (fd.isOpen()) {
            // Where locks are not supported, a later run cannot test one either and leaves
            // the file alone.
            static_cast<void>(::flock(fd.get(), LOCK_EX | LOCK_NB));
            // Another run may have taken it for abandoned before the lock was on it; once the
            // lock is on, none can.
            struct stat created {};
            if (::fstat(fd.get(), &created) != 0 || created.st_nlink == 0) {
                continue;
            }
            temp.fd_ = std::move(fd);
            temp.path_ = std::move(path);
            temp.ours_ = true;
            return 0;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return errno;
}

TempFile::~TempFile() { Remove(); }

int TempFile::MoveTo(const std::string& destination) {
    if (::rename(path_.c_str(), destination.c_str()) != 0) {
        return errno;
    }
    ours_ = false;
    return 0;
}

void TempFile::Remove() {
    if (ours_) {
        ::unlink(path_.c_str());
        ours_ = false;
    }
    static_cast<void>(fd_.close());
}

bool IsAbandoned(int fd) { return ::flock(fd, LOCK_SH | LOCK_NB) == 0; }

}  // namespace core
