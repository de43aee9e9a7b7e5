#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/files/file_failure.h"
#include "core/files/temp_file.h"

namespace core {

/// The previous bytes of a file about to be written in place, kept in a synced copy beside it
/// (HiddenPrefixBeside + "bak" + the file's inode number) and locked by its writer until the
/// new bytes are synced, then removed when it goes. A writer killed outright leaves it,
/// complete, for the next run to put back.
class InPlaceBackup {
public:
    InPlaceBackup() = default;
    InPlaceBackup(const InPlaceBackup&) = delete;
    InPlaceBackup& operator=(const InPlaceBackup&) = delete;
    ~InPlaceBackup();

    /// Keeps previous as the backup of the file with inode at target; nothing, or the failed
    /// step about target: creating the backup (Create), writing, syncing or naming it (Write).
    std::optional<FileFailure> Keep(const std::string& target, ino_t inode,
                                    std::string_view previous);

private:
    TempFile file_;
    std::string path_;  // set once the backup is in place
    std::string folder_;
};

}  // namespace core
