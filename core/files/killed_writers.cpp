#include "core/files/killed_writers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "core/files/backup_proof.h"
#include "core/files/error_cause.h"
#include "core/files/file_descriptor.h"
#include "core/files/leftover_notes.h"
#include "core/files/open_folder.h"
#include "core/files/temp_file.h"
#include "core/files/write_lock.h"
#include "core/messages.h"
#include "core/user_error.h"

namespace core {
namespace {

enum class Leftover { None, Temp, Backup };

// "tmp" or "bak" and the unpredictable suffix, the end of every name of ours.
Leftover KindOfSuffix(std::string_view suffix) {
    if (suffix.size() != 3 + kUnpredictableSuffixSize ||
        suffix.find_first_not_of("0123456789abcdef", 3) != std::string_view::npos) {
        return Leftover::None;
    }
    return suffix.starts_with("tmp")   ? Leftover::Temp
           : suffix.starts_with("bak") ? Leftover::Backup
                                       : Leftover::None;
}

// What happens to the leftovers in one pass over a folder, and the notes about them, for the
// caller to hand on or drop.
struct Pass {
    LeftoverAction action;
    std::vector<std::string> notes;

    void Note(const char* pattern, std::initializer_list<std::string_view> arguments) {
        notes.push_back(WithFullStop(FormatMessage(pattern, arguments)));
    }
    void HandOn() {
        for (const std::string& note : notes) {
            NoteLeftover(note);
        }
        notes.clear();
    }
};

// A file of our naming in a folder, and the folder.
struct Place {
    int dir;
    std::string folder;
    std::string name;

    std::string Path() const { return (std::filesystem::path(folder) / name).string(); }
};

enum class Opened { Abandoned, Live, NotOurs };

// The leftover opened for reading when it is a regular file with no other name (a link to
// someone's file must never be copied into the target), owned by us or the target's owner,
// whose writer's lock is gone.
Opened OpenLeftover(const Place& place, uid_t targetOwner, FileDescriptor& file) {
    struct stat named {};
    if (::fstatat(place.dir, place.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode) || named.st_nlink != 1 ||
        (named.st_uid != ::geteuid() && named.st_uid != targetOwner)) {
        return Opened::NotOurs;
    }
    file = FileDescriptor(::openat(place.dir, place.name.c_str(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (!file.isOpen() || ::fstat(file.get(), &opened) != 0 || opened.st_ino != named.st_ino) {
        return Opened::NotOurs;
    }
    return IsAbandoned(file.get()) ? Opened::Abandoned : Opened::Live;
}

bool Remove(const Place& place) { return ::unlinkat(place.dir, place.name.c_str(), 0) == 0; }

// A backup's fate against its file target (open as targetFd, for writing where it is put right
// and locked). wouldAct: it would be put back or removed. removed: it went.
std::optional<FileFailure> HandleBackup(const Place& place, int backup, int targetFd,
                                        const std::string& target, Pass& pass, bool& wouldAct,
                                        bool& removed) {
    const std::string backupPath = place.Path();
    const std::string name = std::filesystem::path(target).filename().string();
    const BackupJudgement judgement = JudgeBackup(backup, targetFd, name);
    const bool putsRight = pass.action == LeftoverAction::PutRight;
    switch (judgement.verdict) {
        case BackupVerdict::NotABackup:
            pass.Note(messages::kNotOurBackup, {backupPath});
            return std::nullopt;
        case BackupVerdict::OtherFile:
        case BackupVerdict::MovedOn:
            pass.Note(judgement.verdict == BackupVerdict::OtherFile ? messages::kBackupOfOtherFile
                                                                    : messages::kBackupOutdated,
                      {backupPath, target});
            return std::nullopt;
        case BackupVerdict::Unreadable:
            pass.notes.push_back(WithFullStop(WithCause(
                FormatMessage(messages::kBackupUnreadable, backupPath), judgement.error)));
            return std::nullopt;
        case BackupVerdict::Interrupted:
            wouldAct = true;
            if (!putsRight) {
                pass.Note(messages::kBackupWouldBePutBack, {target, backupPath});
                return std::nullopt;
            }
            if (const int error = PutPreviousBack(targetFd, judgement.oldSize,
                                                  PreviousBytesIn(backup, judgement));
                error != 0) {
                return FileFailure{FileFailure::Step::PutBack, error, backupPath};
            }
            pass.Note(messages::kBackupPutBack, {target, backupPath});
            break;
        case BackupVerdict::Untouched:
        case BackupVerdict::Finished:
            wouldAct = true;
            if (!putsRight) {
                pass.Note(messages::kLeftoverWouldGo, {backupPath});
                return std::nullopt;
            }
            break;
    }
    removed = Remove(place) || removed;
    return std::nullopt;
}

// A temporary file's fate: it goes when its writer is gone.
void HandleTemp(const Place& place, Pass& pass, bool& wouldAct, bool& removed) {
    wouldAct = true;
    if (pass.action == LeftoverAction::ReportOnly) {
        pass.Note(messages::kLeftoverWouldGo, {place.Path()});
        return;
    }
    removed = Remove(place) || removed;
}

// The names in folder that kindOf takes for ours.
template <typename KindOf>
std::vector<std::pair<std::string, Leftover>> NamesOfOurs(DIR* dir, const KindOf& kindOf) {
    std::vector<std::pair<std::string, Leftover>> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (const Leftover kind = kindOf(std::string_view(entry->d_name)); kind != Leftover::None) {
            names.emplace_back(entry->d_name, kind);
        }
    }
    return names;
}

// The folder beside target where its writers leave their files, and the start of their names.
struct LeftoverPlace {
    explicit LeftoverPlace(const std::string& target) {
        const std::filesystem::path prefix(HiddenPrefixBeside(target));
        folder = prefix.parent_path().string();
        namePrefix = prefix.filename().string();
    }

    Leftover KindOfEntry(std::string_view name) const {
        return name.starts_with(namePrefix) ? KindOfSuffix(name.substr(namePrefix.size()))
                                            : Leftover::None;
    }

    std::string folder;
    std::string namePrefix;
};

// One pass over the leftovers beside target (targetFd: open, or -1 for none).
std::optional<FileFailure> VisitBeside(const std::string& target, int targetFd, Pass& pass,
                                       bool& wouldAct) {
    struct stat targetInfo {};
    const bool hasTarget = targetFd >= 0 && ::fstat(targetFd, &targetInfo) == 0;
    const LeftoverPlace beside(target);
    const OpenFolder dir = OpenFolderForReading(beside.folder);
    if (!dir) {
        return std::nullopt;
    }
    const auto names = NamesOfOurs(
        dir.get(), [&beside](std::string_view name) { return beside.KindOfEntry(name); });
    bool removed = false;
    std::optional<FileFailure> failure;
    for (const auto& [name, kind] : names) {
        const Place place{::dirfd(dir.get()), beside.folder, name};
        FileDescriptor file;
        const Opened opened =
            OpenLeftover(place, hasTarget ? targetInfo.st_uid : ::geteuid(), file);
        if (opened == Opened::Live || (opened == Opened::NotOurs && kind == Leftover::Temp)) {
            continue;
        }
        if (kind == Leftover::Temp) {
            HandleTemp(place, pass, wouldAct, removed);
        } else if (opened == Opened::NotOurs) {
            pass.Note(messages::kNotOurBackup, {place.Path()});
        } else if (hasTarget) {
            failure = HandleBackup(place, file.get(), targetFd, target, pass, wouldAct, removed);
            if (failure) {
                break;
            }
        } else {
            pass.Note(messages::kBackupOfOtherFile, {place.Path(), target});
        }
    }
    if (removed) {
        SyncFolder(beside.folder);
    }
    return failure;
}

// Opens target (no link) for reading, never for writing: a watcher must not see a write.
FileDescriptor OpenForReading(const std::string& target) {
    return FileDescriptor(
        ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

bool AnyNamesOfOursBeside(const std::string& target) {
    const LeftoverPlace beside(target);
    const OpenFolder dir = OpenFolderForReading(beside.folder);
    return dir && !NamesOfOurs(dir.get(), [&beside](std::string_view name) {
                       return beside.KindOfEntry(name);
                   }).empty();
}

// The kind of a name of ours beside any target: "." + name + "." + the suffix.
Leftover KindOfAnyEntry(std::string_view name) {
    const std::size_t suffixSize = 3 + kUnpredictableSuffixSize;
    if (name.size() < suffixSize + 3 || !name.starts_with('.') ||
        name[name.size() - suffixSize - 1] != '.') {
        return Leftover::None;
    }
    return KindOfSuffix(name.substr(name.size() - suffixSize));
}

}  // namespace

std::optional<FileFailure> CleanUpAfterKilledWriters(const std::string& target, int targetFd) {
    bool wouldAct = false;
    Pass pass{LeftoverAction::PutRight, {}};
    auto failure = VisitBeside(target, targetFd, pass, wouldAct);
    pass.HandOn();
    return failure;
}

bool SurveyLeftoversBeside(const std::string& target, LeftoverAction action) {
    if (!AnyNamesOfOursBeside(target)) {
        return false;
    }
    const FileDescriptor file = OpenForReading(target);
    bool wouldAct = false;
    Pass pass{LeftoverAction::ReportOnly, {}};
    static_cast<void>(VisitBeside(target, file.get(), pass, wouldAct));
    // A run that puts things right says what stays while it does.
    if (action == LeftoverAction::ReportOnly || !wouldAct) {
        pass.HandOn();
    }
    return wouldAct;
}

std::optional<std::string> BytesAfterPutBack(const std::string& target) {
    if (!AnyNamesOfOursBeside(target)) {
        return std::nullopt;
    }
    const FileDescriptor file = OpenForReading(target);
    struct stat info {};
    const LeftoverPlace beside(target);
    const OpenFolder dir = OpenFolderForReading(beside.folder);
    if (!file.isOpen() || ::fstat(file.get(), &info) != 0 || !dir) {
        return std::nullopt;
    }
    const std::string name = std::filesystem::path(target).filename().string();
    for (const auto& [leftover, kind] : NamesOfOurs(
             dir.get(), [&beside](std::string_view entry) { return beside.KindOfEntry(entry); })) {
        FileDescriptor backup;
        if (kind != Leftover::Backup || OpenLeftover({::dirfd(dir.get()), beside.folder, leftover},
                                                     info.st_uid, backup) != Opened::Abandoned) {
            continue;
        }
        const BackupJudgement judgement = JudgeBackup(backup.get(), file.get(), name);
        if (judgement.verdict != BackupVerdict::Interrupted) {
            continue;
        }
        std::string previous(static_cast<std::size_t>(judgement.oldSize), '\0');
        if (PreviousBytesIn(backup.get(), judgement)(0, previous.size(), previous.data()) == 0) {
            return previous;
        }
    }
    return std::nullopt;
}

std::optional<FileFailure> PutRightBeside(const std::string& target, LeftoverAction action) {
    const bool mayWrite = ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
    const LeftoverAction possible = mayWrite ? action : LeftoverAction::ReportOnly;
    if (!SurveyLeftoversBeside(target, possible) || possible == LeftoverAction::ReportOnly) {
        return std::nullopt;
    }
    WriteLock lock;
    if (auto failure = lock.Take(target)) {
        return failure;
    }
    return CleanUpAfterKilledWriters(target, lock.fd());
}

std::optional<FileFailure> RecoverInterruptedWritesIn(const std::string& folder,
                                                      LeftoverAction action) {
    const OpenFolder dir = OpenFolderForReading(folder);
    if (!dir) {
        return std::nullopt;
    }
    std::vector<std::string> targets;
    bool removed = false;
    Pass pass{action, {}};
    for (const auto& [name, kind] : NamesOfOurs(dir.get(), KindOfAnyEntry)) {
        const Place place{::dirfd(dir.get()), folder, name};
        FileDescriptor file;
        const Opened opened = OpenLeftover(place, ::geteuid(), file);
        if (opened != Opened::Abandoned) {
            continue;  // a live writer's, or judged beside its file against that file's owner
        }
        if (kind == Leftover::Temp) {
            bool wouldAct = false;
            HandleTemp(place, pass, wouldAct, removed);
            continue;
        }
        const BackupJudgement head = ReadBackupHead(file.get());
        const std::string target = (std::filesystem::path(folder) / head.name).string();
        if (head.verdict == BackupVerdict::Finished &&
            LeftoverPlace(target).KindOfEntry(name) == Leftover::Backup) {
            if (std::find(targets.begin(), targets.end(), target) == targets.end()) {
                targets.push_back(target);
            }
        } else {
            pass.Note(messages::kNotOurBackup, {place.Path()});
        }
    }
    pass.HandOn();
    if (removed) {
        SyncFolder(folder);
    }
    for (const std::string& target : targets) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;  // no file of its name is there to put right: its backup stays
        }
        if (auto failure = PutRightBeside(target, action)) {
            return failure;
        }
    }
    return std::nullopt;
}

}  // namespace core
