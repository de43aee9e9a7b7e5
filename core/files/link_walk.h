#pragma once

#include <optional>
#include <string>

#include "core/files/file_failure.h"

namespace core {

/// The file path names for a write, its links followed one part at a time as the kernel
/// follows them, with one rule the kernel keeps for sticky world-writable folders only, applied
/// wherever others may write: a link in a folder others may write, owned neither by us nor by
/// that folder's owner, may have been planted to choose where we write, and is refused (EACCES)
/// wherever it stands in the path, a folder part as much as the last. More than 40 links end
/// in ELOOP. A part that does not exist (yet) ends the walk: the rest is taken as written.
/// The failure names path, as a Create step.
std::optional<FileFailure> FollowLinks(const std::string& path, std::string& target);

}  // namespace core
