#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace contacts {

/// The folder of the running executable, ending in "/".
std::string ExecutableFolder();

/// Reads an environment variable; nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

/// The program folder, ending in "/": $GREYLIST_HOME when set; for an installed copy (one
/// whose executable folder has "../share/greylist/" beside it) the user's data folder
/// $XDG_DATA_HOME/greylist/ (default ~/.local/share/greylist/), given an empty "kontakte"
/// folder the first time; otherwise the executable's folder, as for a portable copy.
std::string ProgramFolderFor(const std::string& executableFolder, const EnvironmentLookup& env);

/// ProgramFolderFor the running executable and the process environment.
std::string ProgramFolder();

/// program folder + "kontakte" when that folder exists, else the program folder itself.
std::string InitialContactFolder(const std::string& programFolder);

/// program folder + "transfer/twexlist.txt" when the folder "transfer" exists there.
std::optional<std::string> TransferTarget(const std::string& programFolder);

/// Names (not paths) of the contact lists in folder, in the order the file system returns them:
/// regular files (links followed, dot-files included) whose name ends in ".kontakt" in any case.
/// Folders and other non-regular entries are skipped; a missing folder gives an empty list.
/// A folder that exists but cannot be read fails with "Verzeichnis %s kann nicht gelesen werden".
std::vector<std::string> ListContactFiles(const std::string& folder);

/// folder + "/" + name, the separator added unconditionally.
std::string ContactListPath(const std::string& folder, const std::string& name);

}  // namespace contacts
