#pragma once

#include <string>

namespace core {

/// Undoes what writers killed outright left beside target. Where an in-place write of target
/// was killed, its backup puts the previous bytes back; then the temporary files and backups
/// are removed. Only regular files of our naming with no other name, owned by us or by the
/// target's owner and no longer locked by their writer, are touched. targetFd is target open for
/// writing and locked by the caller, or -1 when there is no target. 0, or the error number of
/// putting the bytes back (the backup then stays for the next run).
int CleanUpAfterKilledWriters(const std::string& target, int targetFd);

/// True when a file of the naming of target's temporary files or backups lies beside it, by its
/// name alone (whether its writer is gone is for CleanUpAfterKilledWriters to find out).
bool HasLeftoversBeside(const std::string& target);

}  // namespace core
