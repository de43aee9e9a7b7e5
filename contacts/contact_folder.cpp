/*
 * Works out where the program keeps its data and which contact lists a folder holds. ProgramFolder
 * passes the executable's folder and the process environment to ProgramFolderFor;
 * InitialContactFolder and TransferTarget append their names straight to the program folder they
 * are given, without adding a separator. ListContactFiles yields bare names, which ContactListPath
 * joins to the folder again.
 */
#include "contacts/contact_folder.h"

#include <dirent.h>

#include <cerrno>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include "contacts/file_io.h"
#include "contacts/messages.h"
#include "contacts/user_error.h"

namespace contacts {
namespace {

constexpr std::string_view kExtension = ".kontakt";
// The name of the shared-data folder of an installed copy and of the user's data folder.
constexpr const char* kDataName = "greylist";

bool HasContactExtension(std::string_view name) {
    if (name.size() < kExtension.size()) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - kExtension.size());
    // Only the name's letters are lowered, so kExtension itself must stay in lower case.
    return std::equal(tail.begin(), tail.end(), kExtension.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

// Lets unique_ptr close the directory on every way out of ListContactFiles, the throwing ones
// included.
struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

std::string ExecutableFolder() {
    std::error_code error;
    const std::string executable = std::filesystem::read_symlink("/proc/self/exe", error).string();
    // "/opt/x/app" gives "/opt/x/". If the link cannot be read the path is empty, rfind returns
    // npos, npos + 1 wraps to 0 and the result is empty.
    return executable.substr(0, executable.rfind('/') + 1);
}

std::string ProgramFolderFor(const std::string& executableFolder, const EnvironmentLookup& env) {
    // A variable set to an empty string counts as not set, so the next choice applies.
    const auto set = [&env](const char* name) {
        const char* value = env(name);
        return value != nullptr && *value != '\0' ? std::optional<std::string>(value)
                                                  : std::nullopt;
    };
    if (const auto home = set("GREYLIST_HOME")) {
        return home->ends_with('/') ? *home : *home + "/";
    }
    // For "/usr/bin/" this looks at "/usr/bin/../share/greylist"; without that folder the copy is
    // portable and keeps its data beside the executable.
    if (!IsDirectory(executableFolder + "../share/" + kDataName)) {
        return executableFolder;
    }
    std::string dataHome;
    if (const auto xdg = set("XDG_DATA_HOME")) {
        dataHome = *xdg;
    } else if (const auto home = set("HOME")) {
        dataHome = *home + "/.local/share";
    } else {
        // With neither variable there is no user folder to name, so even an installed copy uses
        // the executable's folder.
        return executableFolder;
    }
    const std::string folder = dataHome + "/" + kDataName + "/";
    if (!IsDirectory(folder + "kontakte")) {
        std::error_code ignored;  // without it the program folder itself is the contact folder
        std::filesystem::create_directories(folder + "kontakte", ignored);
    }
    return folder;
}

std::string ProgramFolder() {
    return ProgramFolderFor(ExecutableFolder(), [](const char* name) { return std::getenv(name); });
}

std::string InitialContactFolder(const std::string& programFolder) {
    const std::string kontakte = programFolder + "kontakte";
    return IsDirectory(kontakte) ? kontakte : programFolder;
}

std::optional<std::string> TransferTarget(const std::string& programFolder) {
    const std::string transfer = programFolder + "transfer";
    if (!IsDirectory(transfer)) {
        return std::nullopt;
    }
    return transfer + "/twexlist.txt";
}

std::vector<std::string> ListContactFiles(const std::string& folder) {
    std::vector<std::string> names;
    // An empty folder searches the root folder, as "/" + name then names its files.
    const std::unique_ptr<DIR, DirCloser> dir(::opendir((folder + "/").c_str()));
    if (!dir && errno == ENOENT) {
        return names;
    }
    if (!dir) {
        throw UserError(messages::kCannotReadFolder, folder);
    }
    for (;;) {
        // readdir returns null both at the end and on an error, and leaves errno alone at the end.
        // It is cleared before each call because the file check of the previous entry may have set
        // it.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr && errno != 0) {
            throw UserError(messages::kCannotReadFolder, folder);
        }
        if (entry == nullptr) {
            break;
        }
        const std::string_view name = entry->d_name;
        if (HasContactExtension(name) && IsRegularFile(ContactListPath(folder, entry->d_name))) {
            // Copies the name, as the next readdir may overwrite the entry that the view points
            // into.
            names.emplace_back(name);
        }
    }
    return names;
}

std::string ContactListPath(const std::string& folder, const std::string& name) {
    return folder + "/" + name;
}

}  // namespace contacts
