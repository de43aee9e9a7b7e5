#pragma once

#include <optional>
#include <string>

#include "core/files/file_failure.h"
#include "core/files/link_walk.h"

namespace core {

/// What a run does with what killed writers left: put it right, or (a check) only say what a run
/// would do.
enum class LeftoverAction { PutRight, ReportOnly };

/// Undoes what writers killed outright left beside target. A backup goes back into target only
/// when its head proves that it was taken for an in-place write of exactly this file and the
/// file holds what an interrupted write of those new bytes over those previous bytes leaves
/// (JudgeBackup); a backup of a write that finished or never began goes, and so do temporary
/// files of ours whose writer is gone. Everything else stays where it lies and is noted
/// (NoteLeftover) with its path. Only regular files with no other name, owned by us or by the
/// target's owner and no longer locked by their writer, are touched. targetFd is target open
/// for reading and writing and locked by the caller, or -1 when there is no target. Nothing, or
/// the failed put-back (PutBack, naming the backup, which then stays for the next run).
std::optional<FileFailure> CleanUpAfterKilledWriters(const WalkedPath& target, int targetFd);

/// Whether CleanUpAfterKilledWriters would change anything beside target, found without writing
/// or opening target for writing (whatever watches it sees no write). What stays is noted; with
/// ReportOnly, what a run would do too.
bool SurveyLeftoversBeside(const WalkedPath& target, LeftoverAction action);

/// SurveyLeftoversBeside, then, where something is to be put right and target (no link) may be
/// written, CleanUpAfterKilledWriters holding target's write lock. Nothing, or the failure of
/// the lock or the put-back.
std::optional<FileFailure> PutRightBeside(const WalkedPath& target, LeftoverAction action);

/// The bytes target (no link) would hold once a run put right what killed writers left beside
/// it: the previous bytes of an abandoned backup of ours that proves an interrupted in-place
/// write of it (JudgeBackup); nothing where a run would leave its bytes as they are. Writes
/// nothing (what a check compares with).
std::optional<std::string> BytesAfterPutBack(const WalkedPath& target);

/// PutRightBeside for every file in folder at once (a contact folder before its lists
/// are read): each backup names its file in its head. Each file put right is locked meanwhile.
/// With ReportOnly nothing is written, and what a run would do is noted.
std::optional<FileFailure> RecoverInterruptedWritesIn(const std::string& folder,
                                                      LeftoverAction action);

}  // namespace core
