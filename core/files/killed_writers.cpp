#include "core/files/killed_writers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <memory>
#include <string_view>

#include "core/files/file_descriptor.h"
#include "core/files/file_io.h"
#include "core/files/temp_file.h"

namespace core {
namespace {

enum class Leftover { None, Temp, Backup };

bool IsNumber(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// What a name after the hidden prefix is: "tmp<pid>_<counter>" or "bak<inode>".
Leftover KindOf(std::string_view suffix, ino_t& inode) {
    if (suffix.starts_with("tmp")) {
        suffix.remove_prefix(3);
        const std::size_t underscore = suffix.find('_');
        return underscore != std::string_view::npos && IsNumber(suffix.substr(0, underscore)) &&
                       IsNumber(suffix.substr(underscore + 1))
                   ? Leftover::Temp
                   : Leftover::None;
    }
    if (suffix.starts_with("bak") && IsNumber(suffix.substr(3))) {
        suffix.remove_prefix(3);
        const auto [end, error] =
            std::from_chars(suffix.data(), suffix.data() + suffix.size(), inode);
        return error == std::errc{} && end == suffix.data() + suffix.size() ? Leftover::Backup
                                                                            : Leftover::None;
    }
    return Leftover::None;
}

// The entry name in dir opened for reading when it is a regular file with no other name (a
// link to someone's file must never be copied into the target), owned by us or the target's
// owner, and its writer's lock is gone; else not open.
FileDescriptor OpenAbandoned(int dir, const char* name, uid_t targetOwner) {
    struct stat named {};
    if (::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
        named.st_nlink != 1 || (named.st_uid != ::geteuid() && named.st_uid != targetOwner)) {
        return FileDescriptor();
    }
    FileDescriptor file(
        ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (!file.isOpen() || ::fstat(file.get(), &opened) != 0 || opened.st_ino != named.st_ino ||
        !IsAbandoned(file.get())) {
        return FileDescriptor();
    }
    return file;
}

int PutBack(int targetFd, int backupFd) {
    struct stat info {};
    if (::fstat(backupFd, &info) != 0) {
        return errno;
    }
    std::string previous;
    if (const int error = ReadToEnd(backupFd, previous, static_cast<std::size_t>(info.st_size));
        error != 0) {
        return error;
    }
    return OverwriteFile(targetFd, previous);
}

// The folder beside target where its writers leave their files, and the start of their names.
struct LeftoverPlace {
    explicit LeftoverPlace(const std::string& target) {
        const std::filesystem::path prefix(HiddenPrefixBeside(target));
        folder = prefix.parent_path().string();
        namePrefix = prefix.filename().string();
    }

    Leftover KindOfEntry(std::string_view name, ino_t& backupOf) const {
        return name.starts_with(namePrefix) ? KindOf(name.substr(namePrefix.size()), backupOf)
                                            : Leftover::None;
    }

    std::string folder;
    std::string namePrefix;
};

using Folder = std::unique_ptr<DIR, int (*)(DIR*)>;

}  // namespace

bool HasLeftoversBeside(const std::string& target) {
    const LeftoverPlace place(target);
    const Folder dir(::opendir(place.folder.c_str()), ::closedir);
    if (!dir) {
        return false;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        ino_t backupOf = 0;
        if (place.KindOfEntry(entry->d_name, backupOf) != Leftover::None) {
            return true;
        }
    }
    return false;
}

int CleanUpAfterKilledWriters(const std::string& target, int targetFd) {
    struct stat targetInfo {};
    const bool hasTarget = targetFd >= 0 && ::fstat(targetFd, &targetInfo) == 0;
    const LeftoverPlace place(target);
    const std::string& folder = place.folder;
    const Folder dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) {
        return 0;
    }
    int error = 0;
    bool removed = false;
    while (const dirent* entry = ::readdir(dir.get())) {
        ino_t backupOf = 0;
        const Leftover kind = place.KindOfEntry(entry->d_name, backupOf);
        if (kind == Leftover::None) {
            continue;
        }
        const FileDescriptor file = OpenAbandoned(::dirfd(dir.get()), entry->d_name,
                                                  hasTarget ? targetInfo.st_uid : ::geteuid());
        if (!file.isOpen()) {
            continue;
        }
        if (kind == Leftover::Backup && hasTarget && backupOf == targetInfo.st_ino) {
            if (error = PutBack(targetFd, file.get()); error != 0) {
                break;
            }
        }
        removed = ::unlinkat(::dirfd(dir.get()), entry->d_name, 0) == 0 || removed;
    }
    if (removed) {
        SyncFolder(folder);
    }
    return error;
}

}  // namespace core
