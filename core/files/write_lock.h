#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/files/file_descriptor.h"
#include "core/files/file_failure.h"
#include "core/files/link_walk.h"

namespace core {

/// How long a write waits for a lock another program holds before it gives up.
inline constexpr std::chrono::seconds kDefaultLockWaitLimit{180};

/// How a write waits for the lock of its file. Any program that may read the file may hold a
/// shared lock on it as long as it likes, so the wait is told, bounded and can be cancelled.
struct LockWait {
    /// Told once, when the lock has been held by another for a moment: the file waited for.
    std::function<void(const std::string& path)> onWaiting;
    /// Asked several times a second while waiting; true ends the wait (ECANCELED).
    std::function<bool()> cancelled;
    /// The longest wait; then the write fails (ETIMEDOUT).
    std::chrono::milliseconds limit = kDefaultLockWaitLimit;
};

/// Puts wait in force for the writes this thread makes while the scope lives (they would
/// otherwise wait up to kDefaultLockWaitLimit, untold); scopes nest.
class ScopedLockWait {
public:
    explicit ScopedLockWait(LockWait wait);
    ~ScopedLockWait();
    ScopedLockWait(const ScopedLockWait&) = delete;
    ScopedLockWait& operator=(const ScopedLockWait&) = delete;

private:
    LockWait wait_;
    const LockWait* outer_;
};

/// An exclusive lock on the file at a path, held for the whole of a write, so that a second
/// writer of the same file waits instead of mixing its bytes in. It is taken on the file itself
/// (opened for writing, which every writer of it may do) and taken again on the new file when
/// the file was replaced while this one waited. A file that does not exist has nothing to lock.
class WriteLock {
public:
    /// Waits for the lock on the file the walk target reached (no link; opened in the folder
    /// held) as the thread's LockWait says; nothing when it is taken or there is no file, else
    /// the failed open (Create; EINVAL for a file that is not regular) or lock (Lock; ETIMEDOUT
    /// when the wait ran out, ECANCELED when it was cancelled).
    std::optional<FileFailure> Take(const WalkedPath& target);

    /// The locked file, open for reading and writing; -1 when there was no file.
    int fd() const { return fd_.get(); }

private:
    FileDescriptor fd_;
};

}  // namespace core
