#pragma once

#include <optional>
#include <string>

#include "core/files/file_descriptor.h"
#include "core/files/file_failure.h"

namespace core {

/// An exclusive lock on the file at a path, held for the whole of a write, so that a second
/// writer of the same file waits instead of mixing its bytes in. It is taken on the file itself
/// (opened for writing, which every writer of it may do) and taken again on the new file when
/// the file was replaced while this one waited. A file that does not exist has nothing to lock.
class WriteLock {
public:
    /// Waits for the lock on target (no link); nothing when it is taken or there is no file,
    /// else the failed open (Create) or lock (Lock).
    std::optional<FileFailure> Take(const std::string& target);

    /// The locked file, open for reading and writing; -1 when there was no file.
    int fd() const { return fd_.get(); }

private:
    FileDescriptor fd_;
};

}  // namespace core
