#include "core/files/temp_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "core/files/sha256.h"

namespace core {
namespace {

namespace fs = std::filesystem;

std::string Hex(const unsigned char* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

}  // namespace

std::string UnpredictableSuffix() {
    unsigned char bytes[kUnpredictableSuffixSize / 2] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // Without the kernel's randomness (very early at boot) the name is merely unusual;
        // the file is still created exclusively.
        static std::atomic<unsigned> counter{0};
        const std::string fallback =
            std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
        const Sha256::Digest digest = Sha256::Of(fallback);
        return Hex(digest.data(), sizeof bytes);
    }
    return Hex(bytes, sizeof bytes);
}

std::string FolderOf(const std::string& file) {
    const std::string folder = fs::path(file).parent_path().string();
    return folder.empty() ? "." : folder;
}

void SyncFolder(int dir) {
    // The folder held may be open for its path only, which cannot be synced.
    const FileDescriptor fd(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.isOpen()) {
        static_cast<void>(::fsync(fd.get()));
    }
}

std::string HiddenPrefixBeside(const std::string& target) {
    const FileDescriptor dir(::open(FolderOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const std::string name = fs::path(target).filename().string();
    return (fs::path(FolderOf(target)) / HiddenNamePrefix(dir.get(), name)).string();
}

std::string HiddenNamePrefix(int dir, const std::string& target) {
    long nameMax = ::fpathconf(dir, _PC_NAME_MAX);
    if (nameMax <= 0) {
        nameMax = 255;
    }
    // ".", ".", "tmp" or "bak", the unpredictable suffix
    constexpr std::size_t kReserved = 1 + 1 + 3 + kUnpredictableSuffixSize;
    // "~" and the start of the whole name's digest keep two shortened names apart.
    constexpr std::size_t kShortenedMark = 1 + 16;
    std::string name = target;
    const auto room = static_cast<std::size_t>(nameMax) > kReserved + kShortenedMark
                          ? static_cast<std::size_t>(nameMax) - kReserved
                          : kShortenedMark + 1;
    if (name.size() > room) {
        const Sha256::Digest digest = Sha256::Of(name);
        name.resize(room - kShortenedMark);
        name += "~" + Hex(digest.data(), kShortenedMark / 2);
    }
    return "." + name + ".";
}

int TempFile::Create(int dir, const std::string& target, TempFile& temp, mode_t mode) {
    FileDescriptor folder(::fcntl(dir, F_DUPFD_CLOEXEC, 0));
    if (!folder.isOpen()) {
        return errno;
    }
    const std::string prefix = HiddenNamePrefix(dir, target) + "tmp";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix + UnpredictableSuffix();
        FileDescriptor fd(::openat(dir, name.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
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
            temp.dir_ = std::move(folder);
            temp.fd_ = std::move(fd);
            temp.name_ = std::move(name);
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
    if (::renameat(dir_.get(), name_.c_str(), dir_.get(), destination.c_str()) != 0) {
        return errno;
    }
    ours_ = false;
    return 0;
}

int TempFile::MoveToNewName(const std::string& destination) {
    // Never over a file someone put there first.
    if (::renameat2(dir_.get(), name_.c_str(), dir_.get(), destination.c_str(),
                    RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) {
            return errno;
        }
        // A file system without it: a second name, made exclusively, then the first goes.
        if (::linkat(dir_.get(), name_.c_str(), dir_.get(), destination.c_str(), 0) != 0) {
            return errno;
        }
        ::unlinkat(dir_.get(), name_.c_str(), 0);
    }
    ours_ = false;
    return 0;
}

void TempFile::Remove() {
    if (ours_) {
        ::unlinkat(dir_.get(), name_.c_str(), 0);
        ours_ = false;
    }
    static_cast<void>(fd_.close());
}

bool IsAbandoned(int fd) { return ::flock(fd, LOCK_SH | LOCK_NB) == 0; }

}  // namespace core
