#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/file_failure.h"
#include "core/files/link_walk.h"
#include "core/files/sha256.h"
#include "core/files/temp_file.h"

namespace core {

/// The previous bytes of a file about to be written in place, kept in a synced copy beside it
/// (HiddenNamePrefix + "bak" + UnpredictableSuffix, created exclusively by us, mode 0600, one
/// link) under a head that proves which write it was taken for (BackupHead), and locked by its
/// writer while it lives. It goes only once the file is whole again (Discard): a writer killed
/// outright, or one whose put-back failed, leaves it, complete, for the next run to judge and
/// put back.
class InPlaceBackup {
public:
    InPlaceBackup() = default;
    InPlaceBackup(const InPlaceBackup&) = delete;
    InPlaceBackup& operator=(const InPlaceBackup&) = delete;

    /// Keeps previous as the backup of the file the walk target reached (open as targetFd)
    /// before newSize bytes with the block digests newBlocks are written over it, in the folder
    /// the walk holds; nothing, or the failed step about target: creating the backup (Create),
    /// writing, syncing or naming it (Write).
    std::optional<FileFailure> Keep(const WalkedPath& target, int targetFd,
                                    std::string_view previous,
                                    std::uint64_t newSize,
                                    const std::vector<Sha256::Digest>& newBlocks);

    /// The file holds whole bytes again, new or previous: the backup goes.
    void Discard();

    /// Putting the previous bytes back failed with error: the backup stays, is noted with its
    /// path, and the failure names it (PutBack). Without a backup, the write's failure is all
    /// there is.
    FileFailure KeptAfterFailedPutBack(int error, FileFailure writeFailure);

private:
    TempFile file_;
    std::string name_;  // set once the backup is in place
    std::string path_;
    std::string target_;
};

}  // namespace core
