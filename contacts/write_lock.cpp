/*
 * Takes an exclusive lock on the file that target names at that moment, waiting for other holders.
 * It returns 0 or an errno value, with lockError set only when flock itself failed.
 */
#include "contacts/write_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

namespace contacts {

int WriteLock::Take(const std::string& target, bool& lockError) {
    lockError = false;
    for (;;) {
        FileDescriptor file(::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
        if (!file.isOpen()) {
            return errno;
        }
        while (::flock(file.get(), LOCK_EX) != 0) {
            if (errno != EINTR) {
                lockError = true;
                return errno;
            }
        }
        struct stat locked {};
        struct stat named {};
        if (::fstat(file.get(), &locked) != 0) {
            return errno;
        }
        // If the name has vanished, named stays zeroed and does not match; the next round's open
        // then reports the error.
        if (::lstat(target.c_str(), &named) != 0 && errno != ENOENT) {
            return errno;
        }
        if (named.st_dev == locked.st_dev && named.st_ino == locked.st_ino) {
            // The lock lasts while this descriptor stays open.
            fd_ = std::move(file);
            return 0;
        }
        // The writer before us put a new file in its place (or removed it): start again there.
    }
}

}  // namespace contacts
