#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "core/files/file_descriptor.h"
#include "core/files/file_failure.h"

namespace core {

/// A path resolved once: the folder its last part is in, held open, and that part's name.
/// Every later step (open, create, rename, link, remove, sync) works relative to the folder
/// held, so that nobody can change what the path leads to between a check and its use.
struct WalkedPath {
    FileDescriptor folder;   // O_PATH
    std::string folderPath;  // the folder as the walk reached it, for messages and notes
    std::string name;        // the last part; "." where the path names a folder itself
    /// The last part is a link of the kernel's own (/proc/self/fd/1 to a pipe): it names no
    /// path, so only the kernel can follow it, and it is opened following it.
    bool kernelLink = false;

    /// folderPath and name joined.
    std::string Path() const;
};

/// Walks path one part at a time (openat with O_PATH|O_NOFOLLOW), following links as the
/// kernel does, with one rule the kernel keeps for sticky world-writable folders only, applied
/// wherever others may write: a link in a folder others may write (group or world), owned
/// neither by us nor by that folder's owner, may have been planted to choose what we read or
/// write, and is refused (EACCES, the cause naming the link and its owner) wherever it stands
/// in the path, a folder part as much as the last. More than 40 links end in ELOOP. The last
/// part need not exist; a folder on the way must. The failure names path, with step.
std::optional<FileFailure> WalkPath(const std::string& path, FileFailure::Step step,
                                    WalkedPath& walked);

/// Whether others than the folder's owner may write the folder held as dir (group or world
/// write permission); a folder that cannot be examined counts as one.
bool OthersMayWrite(int dir);

/// The name of the user with uid, or its number where it has none.
std::string UserName(uid_t uid);

/// The file named name in the folder dir, opened with flags and O_NOFOLLOW (the walk has
/// followed every link it may), O_NONBLOCK (a FIFO never blocks the open; it is cleared again
/// for a regular file) and O_CLOEXEC. A kernel link is opened following it. Empty with errno
/// set when it cannot be opened.
FileDescriptor OpenInFolder(const WalkedPath& walked, int flags, struct stat& info);

}  // namespace core
