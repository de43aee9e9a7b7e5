#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/file_content.h"
#include "core/files/sha256.h"

namespace core {

/// The backup of an in-place write proves which write it was taken for: it starts with a head
/// (a magic, the target's name, device, inode and generation where the file system has one, the
/// previous length, the new length, a digest of every block of the new bytes and one of the
/// previous bytes), and the previous bytes follow. Its bytes go back only into that file, and
/// only while the file holds what an interrupted write of those new bytes over those previous
/// bytes leaves: the new bytes up to some block, the previous ones after it.
inline constexpr std::size_t kProofBlockSize = 4096;

/// Which file a backup was taken of.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::optional<std::uint64_t> generation;  // where the file system keeps one

    bool operator==(const FileIdentity&) const = default;
};

/// The identity of the open file fd; nothing when it cannot be taken.
std::optional<FileIdentity> IdentityOf(int fd);

/// The digests of the new bytes, one per block of kProofBlockSize (the last may be shorter).
std::vector<Sha256::Digest> BlockDigests(const FileContent& content);

/// The head of a backup of the file named name (its name in its folder) with identity, about to
/// be written from previous to the new bytes described by newSize and newBlocks.
std::string BackupHead(std::string_view name, const FileIdentity& identity,
                       std::string_view previous, std::uint64_t newSize,
                       const std::vector<Sha256::Digest>& newBlocks);

/// What a backup proves about the file it is judged against.
enum class BackupVerdict {
    NotABackup,   // no head of ours, or its sizes or the previous bytes' digest do not hold
    OtherFile,    // taken of another file (name, device, inode or generation differ)
    MovedOn,      // taken of this file, which now holds what no interrupted write leaves
    Untouched,    // the write was interrupted before it changed a byte
    Finished,     // the write finished: the file holds the new bytes
    Interrupted,  // the write was interrupted: the previous bytes go back
    Unreadable,   // the backup or the file could not be read (error says why)
};

struct BackupJudgement {
    BackupVerdict verdict = BackupVerdict::NotABackup;
    int error = 0;
    std::string name;             // the name in the head
    std::uint64_t oldSize = 0;    // the previous bytes' length
    std::uint64_t oldOffset = 0;  // where they start in the backup
};

/// Reads the head of the backup (an open regular file) without judging any file; the verdict is
/// NotABackup or Unreadable where the head does not hold, else Finished as a placeholder.
BackupJudgement ReadBackupHead(int backup);

/// Judges the backup against the file target (open for reading) named name in its folder.
BackupJudgement JudgeBackup(int backup, int target, std::string_view name);

/// Hands size bytes of the previous content from offset into into; 0, or the error number.
using PreviousBytes = std::function<int(std::uint64_t offset, std::size_t size, char* into)>;

/// Makes target (open for writing) hold the oldSize previous bytes again. Blocks are written
/// from the end towards the start, one page at a time, so that a kill at any point leaves the
/// file as an interrupted write leaves it and the next run can finish the job. Then cut and
/// synced. 0, or the error number.
int PutPreviousBack(int target, std::uint64_t oldSize, const PreviousBytes& previous);

/// PreviousBytes read from the backup judged.
PreviousBytes PreviousBytesIn(int backup, const BackupJudgement& judgement);

}  // namespace core
