#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/files/file_content.h"
#include "core/files/file_failure.h"

namespace core {

/// Replaces the file at path with bytes so that no failure loses the previous content: a
/// temporary file beside the target is written, synced, given the previous owner, group and
/// permission bits, renamed over it, and the folder synced. A symlink is followed (the link
/// stays; a loop cannot be created). A device or FIFO is written as a stream, never replaced.
/// Where a new file cannot take the old one's place (hard links, an owner that cannot be kept,
/// a folder that is not writable while the file is), the file is written in place, its previous
/// bytes kept in a synced backup beside it where the folder allows, and put back if that
/// fails. The whole write holds an exclusive lock on the file: a second writer waits. A link
/// in a folder others may write, owned neither by us nor the folder's owner, is refused.
/// Before writing, what killed writers left is undone (RecoverInterruptedWrite).
/// Errors: FileError of the failed step ("Datei %s kann nicht erstellt werden", "Datei %s kann
/// nicht gesperrt werden: <cause>", "Stream-Schreibfehler: <cause>").
void ReplaceFile(const std::string& path, std::string_view bytes);
void ReplaceFile(const std::string& path, const FileContent& content);

/// Before the file at path is read or written: waits for its write lock, puts back the
/// previous bytes where an in-place write of it was killed outright, and removes the temporary
/// files and backups killed writers left beside it. A file that is missing, not regular or not
/// writable for us is left as it is. Errors as ReplaceFile's.
void RecoverInterruptedWrite(const std::string& path);

/// ReplaceFile without the messages: nothing on success, else the failed step (Create, Lock or
/// Write) with path as the file.
std::optional<FileFailure> TryReplaceFile(const std::string& path, std::string_view bytes);
std::optional<FileFailure> TryReplaceFile(const std::string& path, const FileContent& content);

}  // namespace core
