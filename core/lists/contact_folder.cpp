/*
 * Finds the folders the program works with and the contact lists in them. ProgramFolderPlaceFor
 * decides from the executable's folder and the environment and creates nothing; ProgramFolder and
 * DefaultContactFolder act on its answer and create the user's folder where needed. Listing opens
 * a folder once and tests each file relative to that open folder, so a folder renamed meanwhile
 * does not mix up the result. A missing folder is passed on as an empty handle with errno ENOENT,
 * other failures as a UserError.
 */
#include "core/lists/contact_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "core/files/error_cause.h"
#include "core/files/file_io.h"
#include "core/files/link_walk.h"
#include "core/files/open_folder.h"
#include "core/messages.h"
#include "core/user_error.h"

namespace core {
namespace {

constexpr std::string_view kExtension = ".kontakt";
// The name of the shared-data folder of an installed copy and of the user's data folder.
constexpr const char* kDataName = "greylist";
constexpr const char* kContactsName = "kontakte";

// Only the name's letters A to Z are folded, independent of the locale, so extension must be given
// in lower case: "A.KONTAKT" ends in ".kontakt".
bool HasExtension(std::string_view name, std::string_view extension) {
    if (name.size() < extension.size()) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - extension.size());
    return std::equal(tail.begin(), tail.end(), extension.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

bool HasContactExtension(std::string_view name) { return HasExtension(name, kExtension); }

UserError FolderError(const std::string& folder, std::string_view cause) {
    return UserError(WithCause(messages::kCannotReadFolder, cause), folder);
}

// The folder at path, reached by one walk (a link others may have planted is refused) and
// opened for reading its entries; empty with errno ENOENT where it is missing, else
// "Verzeichnis %s kann nicht gelesen werden" and the cause.
OpenFolder OpenContactFolder(const std::string& folder) {
    WalkedPath walked;
    // An empty folder searches the root folder, as "/" + name then names its files.
    if (const auto failure = WalkPath(folder + "/", FileFailure::Step::Open, walked)) {
        // ENOENT without a cause text means the folder is simply missing. The walk reports its
        // error in failure, while callers look at errno, so it is set here. With a cause text, the
        // walk's own explanation is thrown instead.
        if (failure->error == ENOENT && failure->cause.empty()) {
            errno = ENOENT;
            return OpenFolder();
        }
        throw FolderError(folder, failure->cause.empty() ? ErrorCause(failure->error)
                                                         : failure->cause);
    }
    OpenFolder dir = OpenFolderIn(walked.folder.get(), walked.name.c_str());
    // The folder can still vanish between the walk and this opening, so ENOENT is passed on here
    // as well.
    if (!dir && errno != ENOENT) {
        throw FolderError(folder, ErrorCause(errno));
    }
    return dir;
}

// IsContactListEntry for the entry name of the folder dir.
bool IsContactListEntryIn(int dir, const char* name) {
    struct stat info {};
    // This call follows links: a link to a regular file counts, one to a folder does not.
    if (::fstatat(dir, name, &info, 0) == 0) {
        return S_ISREG(info.st_mode);
    }
    // Reached when the target cannot be examined. A link that leads nowhere still counts as a
    // list, so that reading it fails with an error instead of the list silently going missing.
    return ::fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

// Keeps the last slash: "/opt/g/app" gives "/opt/g/". If the link cannot be read, the path is
// empty, rfind returns npos, npos + 1 wraps to 0 and the result is empty.
std::string ExecutableFolder() {
    std::error_code error;
    const std::string executable = std::filesystem::read_symlink("/proc/self/exe", error).string();
    return executable.substr(0, executable.rfind('/') + 1);
}

// The first rule that applies wins: GREYLIST_HOME, then the executable's own folder when no
// shared-data folder lies beside it, then the user's data folder.
ProgramFolderPlace ProgramFolderPlaceFor(const std::string& executableFolder,
                                         const EnvironmentLookup& env) {
    // A variable that is set but empty counts as not set.
    const auto set = [&env](const char* name) {
        const char* value = env(name);
        return value != nullptr && *value != '\0' ? std::optional<std::string>(value)
                                                  : std::nullopt;
    };
    if (const auto home = set("GREYLIST_HOME")) {
        // The slash is added because callers append names directly, as in programFolder +
        // "transfer".
        return {home->ends_with('/') ? *home : *home + "/", ProgramFolderKind::Configured};
    }
    // For "/usr/bin/" this tests "/usr/bin/../share/greylist"; without that folder the copy is
    // taken as portable.
    if (!IsDirectory(executableFolder + "../share/" + kDataName)) {
        return {executableFolder, ProgramFolderKind::Portable};
    }
    std::string dataHome;
    // A relative XDG_DATA_HOME is ignored, so HOME decides then, as if the variable were not set.
    if (const auto xdg = set("XDG_DATA_HOME"); xdg && xdg->starts_with('/')) {
        dataHome = *xdg;
    } else if (const auto home = set("HOME")) {
        dataHome = *home + "/.local/share";
    } else {
        // The empty folder is the sign that no home is known; ProgramFolder and
        // DefaultContactFolder both test for it.
        return {"", ProgramFolderKind::UserData};
    }
    return {dataHome + "/" + kDataName + "/", ProgramFolderKind::UserData};
}

ProgramFolderPlace ProgramFolderPlaceOfProcess() {
    return ProgramFolderPlaceFor(ExecutableFolder(),
                                 [](const char* name) { return std::getenv(name); });
}

// Falls back where DefaultContactFolder throws: without a known home it returns the executable's
// folder, and a failure to create the contact folder is ignored.
std::string ProgramFolder() {
    const ProgramFolderPlace place = ProgramFolderPlaceOfProcess();
    if (place.kind != ProgramFolderKind::UserData) {
        return place.folder;
    }
    if (place.folder.empty()) {
        return ExecutableFolder();
    }
    std::error_code ignored;  // without it the program folder itself is the contact folder
    std::filesystem::create_directories(place.folder + kContactsName, ignored);
    return place.folder;
}

// Only the programFolder result keeps its trailing slash; the path of the subfolder has none.
std::string InitialContactFolder(const std::string& programFolder) {
    const std::string kontakte = programFolder + kContactsName;
    return IsDirectory(kontakte) ? kontakte : programFolder;
}

std::string DefaultContactFolder(const ProgramFolderPlace& place) {
    switch (place.kind) {
        case ProgramFolderKind::Portable:
            break;
        case ProgramFolderKind::Configured:
            // A configured folder is not created: if it is missing or unreadable, this throws
            // before InitialContactFolder could return it.
            RequireReadableFolder(place.folder);
            break;
        case ProgramFolderKind::UserData: {
            if (place.folder.empty()) {
                throw FolderError("~/.local/share/greylist/kontakte", messages::kHomeNotSet);
            }
            const std::string kontakte = place.folder + kContactsName;
            std::error_code error;
            // The folder is tested first because create_directories also returns false for one
            // that already exists.
            if (!IsDirectory(kontakte) && !std::filesystem::create_directories(kontakte, error)) {
                throw FolderError(kontakte, ErrorCause(error.value()));
            }
            break;
        }
    }
    return InitialContactFolder(place.folder);
}

// OpenContactFolder throws by itself for everything but a missing folder; here that case becomes
// an error too.
void RequireReadableFolder(const std::string& folder) {
    if (!OpenContactFolder(folder)) {
        throw FolderError(folder, ErrorCause(errno));
    }
}

std::optional<std::string> TransferTarget(const std::string& programFolder) {
    const std::string transfer = programFolder + "transfer";
    // With an empty programFolder the path would be "transfer" in the current folder, so that is
    // ruled out.
    if (programFolder.empty() || !IsDirectory(transfer)) {
        return std::nullopt;
    }
    return transfer + "/twexlist.txt";
}

bool IsContactListEntry(const std::string& path) {
    // AT_FDCWD makes a relative path count from the current folder; an absolute path is
    // unaffected.
    return IsContactListEntryIn(AT_FDCWD, path.c_str());
}

std::vector<std::string> ListFilesEndingIn(const std::string& folder, std::string_view extension) {
    std::vector<std::string> names;
    const OpenFolder dir = OpenContactFolder(folder);
    // A missing folder gives an empty list, not an error.
    if (!dir) {
        return names;
    }
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It must be cleared in each round, as the file test of the round before may have set it.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr && errno != 0) {
            throw FolderError(folder, ErrorCause(errno));
        }
        if (entry == nullptr) {
            break;
        }
        const std::string_view name = entry->d_name;
        // The name is tested first, which spares the other files a system call. Names are kept in
        // the order readdir gives them, which is not sorted.
        if (HasExtension(name, extension) &&
            IsContactListEntryIn(::dirfd(dir.get()), entry->d_name)) {
            names.emplace_back(name);
        }
    }
    return names;
}

std::vector<std::string> ListContactFiles(const std::string& folder) {
    return ListFilesEndingIn(folder, kExtension);
}

// Tells whether a file written at path would afterwards count among the lists of folder. The name
// must have the extension, and both folders must agree in device and inode, so a different
// spelling of the same folder is recognised.
bool WouldBeContactList(const std::string& path, const std::string& folder) {
    WalkedPath walked;
    if (WalkPath(path, FileFailure::Step::Create, walked)) {
        return false;  // a write there is refused anyway
    }
    if (!HasContactExtension(walked.name)) {
        return false;
    }
    // The slash appended to folder below makes an empty folder mean the root, as in
    // OpenContactFolder. If either folder cannot be examined, the answer is false.
    struct stat written {};
    struct stat contacts {};
    return ::fstat(walked.folder.get(), &written) == 0 &&
           ::stat((folder + "/").c_str(), &contacts) == 0 && written.st_dev == contacts.st_dev &&
           written.st_ino == contacts.st_ino;
}

// "/a//" becomes "/a"; the size test keeps "/" from becoming empty.
std::string WithoutTrailingSeparators(std::string folder) {
    while (folder.size() > 1 && folder.ends_with('/')) {
        folder.pop_back();
    }
    return folder;
}

// An empty folder gives "/name", which matches how OpenContactFolder reads an empty folder.
std::string ContactListPath(const std::string& folder, const std::string& name) {
    return folder + "/" + name;
}

}  // namespace core
