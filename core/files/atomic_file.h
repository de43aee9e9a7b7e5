#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/files/file_content.h"
#include "core/files/file_failure.h"
#include "core/files/killed_writers.h"

namespace core {

/// Replaces the file at path with bytes so that no failure loses the previous content: a
/// temporary file beside the target is written, synced, given the previous owner, group and
/// permission bits, renamed over it, and the folder synced; the path is walked once (WalkPath)
/// and every step after works in the folder the walk holds. A symlink is followed (the link
/// stays; a loop cannot be created). A device or FIFO is written as a stream, never replaced.
/// Where a new file cannot take the old one's place (hard links, an owner that cannot be kept,
/// a folder that is not writable while the file is), the file is written in place, its previous
/// bytes kept in a synced backup beside it where the folder allows, and put back if that
/// fails; where that fails too the backup stays and is named. The whole write holds an
/// exclusive lock on the file: a second writer waits. A link in a folder others may write,
/// owned neither by us nor the folder's owner, is refused wherever it stands in the path
/// (WalkPath); so is a file there owned neither by us nor the folder's owner.
/// Before writing, what killed writers left is undone (RecoverInterruptedWrite).
/// Errors: FileError of the failed step ("Datei %s kann nicht erstellt werden", "Datei %s kann
/// nicht gesperrt werden: <cause>", "Stream-Schreibfehler: <cause>").
void ReplaceFile(const std::string& path, std::string_view bytes);
void ReplaceFile(const std::string& path, const FileContent& content);

/// Before the file at path is read or written: where writers killed outright left something
/// beside it, takes its write lock, puts back the previous bytes where a backup proves an
/// in-place write of it was interrupted, and removes what is proven done
/// (CleanUpAfterKilledWriters); the rest stays and is noted. Nothing is opened for writing
/// when nothing is to be done. With ReportOnly (a check) nothing is written: the notes say what
/// a run would do. A file that is missing or not regular is left as it is; one not writable
/// for us is only reported on. Errors as ReplaceFile's, and "Sicherung %s kann nicht
/// zurückgeschrieben werden: <cause>".
void RecoverInterruptedWrite(const std::string& path,
                             LeftoverAction action = LeftoverAction::PutRight);

/// The bytes the file at path (links followed) would hold once a run put back a backup that
/// proves an interrupted in-place write of it; nothing where a run would leave them as they are.
/// Writes nothing.
std::optional<std::string> BytesAfterRecovery(const std::string& path);

/// Fails as ReplaceFile would ("Datei %s kann nicht erstellt werden" and the cause) where path
/// cannot be followed for a write (WalkPath: a link someone else may have planted, a loop) or
/// names a file ReplaceFile would not write into (another user's file in a folder others may
/// write), so that nothing reads the file such a path leads to in preparation of a write.
void RequireFollowableForWrite(const std::string& path);

/// ReplaceFile without the messages: nothing on success, else the failed step (Create, Lock or
/// Write) with path as the file.
std::optional<FileFailure> TryReplaceFile(const std::string& path, std::string_view bytes);
std::optional<FileFailure> TryReplaceFile(const std::string& path, const FileContent& content);

}  // namespace core
