#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace core {

/// The folder of the running executable, ending in "/".
std::string ExecutableFolder();

/// Reads an environment variable; nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

/// What a program folder is; it decides what a missing folder means.
enum class ProgramFolderKind {
    Portable,    // the executable's own folder
    Configured,  // $GREYLIST_HOME: it must exist
    UserData,    // an installed copy's data folder: its "kontakte" is made the first time
};

/// The program folder, ending in "/", and what kind it is. Empty for a user data folder that
/// cannot be named because HOME is not set.
struct ProgramFolderPlace {
    std::string folder;
    ProgramFolderKind kind = ProgramFolderKind::Portable;
};

/// Where the program folder is, without touching the file system beyond looking: $GREYLIST_HOME
/// when set; for an installed copy (one whose executable folder has "../share/greylist/" beside
/// it) the user's data folder $XDG_DATA_HOME/greylist/ (an absolute XDG_DATA_HOME only, as the
/// XDG rules say; default ~/.local/share/greylist/); otherwise the executable's folder, as for
/// a portable copy.
ProgramFolderPlace ProgramFolderPlaceFor(const std::string& executableFolder,
                                         const EnvironmentLookup& env);

/// ProgramFolderPlaceFor the running executable and the process environment.
ProgramFolderPlace ProgramFolderPlaceOfProcess();

/// The program folder for the window: a user data folder gets an empty "kontakte" folder the
/// first time (without it the program folder itself is the contact folder); without HOME the
/// executable's folder.
std::string ProgramFolder();

/// program folder + "kontakte" when that folder exists, else the program folder itself.
std::string InitialContactFolder(const std::string& programFolder);

/// The contact folder of a run that names none, held to the rule for a folder named outright:
/// a $GREYLIST_HOME that is missing, or a user data folder whose "kontakte" cannot be made,
/// fails with "Verzeichnis %s kann nicht gelesen werden" and the cause, so that a server never
/// writes an empty whitelist because a folder was misspelt.
std::string DefaultContactFolder(const ProgramFolderPlace& place);

/// Fails with "Verzeichnis %s kann nicht gelesen werden: <cause>" unless folder is a folder
/// that can be listed.
void RequireReadableFolder(const std::string& folder);

/// program folder + "transfer/twexlist.txt" when the folder "transfer" exists there.
std::optional<std::string> TransferTarget(const std::string& programFolder);

/// True for what is read as a contact list at path: a regular file (links followed), or a
/// symlink that leads nowhere (dangling or in a loop), which then fails as a list that cannot
/// be opened. Folders, devices, FIFOs and names that are gone are no contact lists.
bool IsContactListEntry(const std::string& path);

/// Names (not paths) of the contact lists in folder, in the order the file system returns them:
/// contact list entries (IsContactListEntry, dot-files included) whose name ends in ".kontakt"
/// in any case. Other entries are skipped; a missing folder gives an empty list.
/// A folder that exists but cannot be read fails with "Verzeichnis %s kann nicht gelesen werden".
std::vector<std::string> ListContactFiles(const std::string& folder);

/// ListContactFiles for another extension (lowercase, with its dot): the exclusion files
/// ".ausschluss".
std::vector<std::string> ListFilesEndingIn(const std::string& folder, std::string_view extension);

/// True when a file written at path would be a contact list of folder: path, its links
/// followed, names a file directly in folder whose name ends in ".kontakt" in any case,
/// whether or not that file exists yet.
bool WouldBeContactList(const std::string& path, const std::string& folder);

/// folder without the separators it ends in, the root folder "/" as it is: joined with a name,
/// it gives a path with one separator between them.
std::string WithoutTrailingSeparators(std::string folder);

/// folder + "/" + name, the separator added unconditionally.
std::string ContactListPath(const std::string& folder, const std::string& name);

}  // namespace core
