#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace contacts {

/// Replaces the file at path with bytes so that a failed write leaves the previous file whole:
/// a temporary file beside the target is written, synced and renamed over it. A symlink is
/// followed (the link stays), existing permission bits are kept. Where no temporary file can be
/// made but the target is writable, the target is written in place.
/// Errors: "Datei %s kann nicht erstellt werden", "Stream-Schreibfehler".
void ReplaceFile(const std::string& path, std::string_view bytes);

/// Why an atomic replacement failed: the file could not be created, or not be written whole.
struct WriteFailure {
    enum class Step { Create, Write } step;
    int error;  // the error number of the failed call
};

/// ReplaceFile without the messages: nothing on success, else the failed step.
std::optional<WriteFailure> TryReplaceFile(const std::string& path, std::string_view bytes);

}  // namespace contacts
