#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/file_failure.h"
#include "core/files/sha256.h"
#include "core/files/temp_file.h"

namespace core {

/// The previous bytes of a file about to be written in place, kept in a synced copy beside it
/// (HiddenPrefixBeside + "bak" + UnpredictableSuffix) under a head that proves which write it
/// was taken for (BackupHead), and locked by its writer until the new bytes are synced, then
/// removed when it goes. A writer killed outright leaves it, complete, for the next run to
/// judge and put back.
class InPlaceBackup {
public:
    InPlaceBackup() = default;
    InPlaceBackup(const InPlaceBackup&) = delete;
    InPlaceBackup& operator=(const InPlaceBackup&) = delete;
    ~InPlaceBackup();

    /// Keeps previous as the backup of target (open as targetFd) before newSize bytes with the
    /// block digests newBlocks are written over it; nothing, or the failed step about target:
    /// creating the backup (Create), writing, syncing or naming it (Write).
    std::optional<FileFailure> Keep(const std::string& target, int targetFd,
                                    std::string_view previous, std::uint64_t newSize,
                                    const std::vector<Sha256::Digest>& newBlocks);

private:
    TempFile file_;
    std::string path_;  // set once the backup is in place
    std::string folder_;
};

}  // namespace core
