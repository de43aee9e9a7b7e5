#include "core/files/write_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

namespace core {

std::optional<FileFailure> WriteLock::Take(const std::string& target) {
    const auto failed = [&target](FileFailure::Step step) {
        return FileFailure{step, errno, target};
    };
    for (;;) {
        FileDescriptor file(::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
        if (!file.isOpen()) {
            return errno == ENOENT ? std::nullopt
                                   : std::optional(failed(FileFailure::Step::Create));
        }
        while (::flock(file.get(), LOCK_EX) != 0) {
            if (errno != EINTR) {
                return failed(FileFailure::Step::Lock);
            }
        }
        struct stat locked {};
        struct stat named {};
        if (::fstat(file.get(), &locked) != 0 ||
            (::lstat(target.c_str(), &named) != 0 && errno != ENOENT)) {
            return failed(FileFailure::Step::Create);
        }
        if (named.st_dev == locked.st_dev && named.st_ino == locked.st_ino) {
            fd_ = std::move(file);
            return std::nullopt;
        }
        // The writer before us put a new file in its place (or removed it): start again there.
    }
}

}  // namespace core
