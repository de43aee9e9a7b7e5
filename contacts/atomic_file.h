#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "contacts/file_content.h"

namespace contacts {

/// Replaces the file at path with bytes so that no failure loses the previous content: a
/// temporary file beside the target is written, synced, given the previous owner, group and
/// permission bits, renamed over it, and the folder synced. A symlink is followed (the link
/// stays; a loop cannot be created). A device or FIFO is written as a stream, never replaced.
/// Where a new file cannot take the old one's place (hard links, an owner that cannot be kept,
/// a folder that is not writable while the file is), the file is written in place and the
/// previous bytes are put back if that fails. Temporary files of killed writers are removed.
/// Errors: "Datei %s kann nicht erstellt werden", "Stream-Schreibfehler".
void ReplaceFile(const std::string& path, std::string_view bytes);
void ReplaceFile(const std::string& path, const FileContent& content);

/// Why an atomic replacement failed: the file could not be created, or not be written whole.
struct WriteFailure {
    enum class Step { Create, Write } step;
    int error;  // the error number of the failed call
};

/// ReplaceFile without the messages: nothing on success, else the failed step.
std::optional<WriteFailure> TryReplaceFile(const std::string& path, std::string_view bytes);
std::optional<WriteFailure> TryReplaceFile(const std::string& path, const FileContent& content);

}  // namespace contacts
