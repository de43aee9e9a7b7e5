#include "core/files/write_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <thread>
#include <utility>

namespace core {
namespace {

using Clock = std::chrono::steady_clock;

// A lock that another writer of ours holds is usually let go within this; longer, it is told.
constexpr std::chrono::milliseconds kTellAfter{500};
constexpr std::chrono::milliseconds kRetryEvery{50};

thread_local const LockWait* currentWait = nullptr;

const LockWait& CurrentWait() {
    static const LockWait untold;
    return currentWait != nullptr ? *currentWait : untold;
}

// Takes the exclusive lock of fd, retrying while another holds it, as wait says; 0 or the error.
// The time waited counts from start, across every file the lock was tried on.
int LockWithin(int fd, const std::string& target, const LockWait& wait, Clock::time_point start,
               bool& told) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return 0;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            return errno;
        }
        const auto waited = Clock::now() - start;
        if (!told && waited >= kTellAfter && wait.onWaiting) {
            told = true;
            wait.onWaiting(target);
        }
        if (wait.cancelled && wait.cancelled()) {
            return ECANCELED;
        }
        if (waited >= wait.limit) {
            return ETIMEDOUT;
        }
        std::this_thread::sleep_for(kRetryEvery);
    }
}

}  // namespace

ScopedLockWait::ScopedLockWait(LockWait wait) : wait_(std::move(wait)), outer_(currentWait) {
    currentWait = &wait_;
}

ScopedLockWait::~ScopedLockWait() { currentWait = outer_; }

std::optional<FileFailure> WriteLock::Take(const WalkedPath& walked) {
    const std::string target = walked.Path();
    const auto failed = [&target](FileFailure::Step step, int error) {
        return FileFailure{step, error, target};
    };
    const LockWait& wait = CurrentWait();
    const Clock::time_point start = Clock::now();
    bool told = false;
    for (;;) {
        struct stat locked {};
        FileDescriptor file = OpenInFolder(walked, O_RDWR, locked);
        if (!file.isOpen()) {
            return errno == ENOENT ? std::nullopt
                                   : std::optional(failed(FileFailure::Step::Create, errno));
        }
        if (!S_ISREG(locked.st_mode)) {
            return failed(FileFailure::Step::Create, EINVAL);
        }
        if (const int error = LockWithin(file.get(), target, wait, start, told); error != 0) {
            return failed(FileFailure::Step::Lock, error);
        }
        struct stat named {};
        if (::fstatat(walked.folder.get(), walked.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 &&
            errno != ENOENT) {
            return failed(FileFailure::Step::Create, errno);
        }
        if (named.st_dev == locked.st_dev && named.st_ino == locked.st_ino) {
            fd_ = std::move(file);
            return std::nullopt;
        }
        // The writer before us put a new file in its place (or removed it): start again there.
    }
}

}  // namespace core
