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
#include "core/files/link_walk.h"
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

    std::string Path() const { return WalkedPath{{}, folder, name}.Path(); }
};

enum class Opened { Abandoned, Live, NotOurs };

// Whether the opened leftover is one only a writer of ours can have left: a regular file with
// no other name (a link to someone's file must never be copied into the target); a backup
// owned by us with mode 0600, as only we create it; a temporary file owned by us or by the
// target's owner (a replacement takes over the owner of the file it replaces).
bool LooksLikeOurs(const struct stat& info, Leftover kind, uid_t targetOwner) {
    if (!S_ISREG(info.st_mode) || info.st_nlink != 1) {
        return false;
    }
    if (kind == Leftover::Backup) {
        return info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0600;
    }
    return info.st_uid == ::geteuid() || info.st_uid == targetOwner;
}

// The leftover opened for reading when it LooksLikeOurs and its writer's lock is gone; decided
// on the file opened, never on its name.
Opened OpenLeftover(const Place& place, Leftover kind, uid_t targetOwner, FileDescriptor& file) {
    file = FileDescriptor(::openat(place.dir, place.name.c_str(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (!file.isOpen() || ::fstat(file.get(), &opened) != 0 ||
        !LooksLikeOurs(opened, kind, targetOwner)) {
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
    explicit LeftoverPlace(const WalkedPath& target)
        : folder(target.folderPath), namePrefix(HiddenNamePrefix(target.folder.get(), target.name)) {}

    Leftover KindOfEntry(std::string_view name) const {
        return name.starts_with(namePrefix) ? KindOfSuffix(name.substr(namePrefix.size()))
                                            : Leftover::None;
    }

    std::string folder;
    std::string namePrefix;
};

// One pass over the leftovers beside target (targetFd: open, or -1 for none).
std::optional<FileFailure> VisitBeside(const WalkedPath& walked, int targetFd, Pass& pass,
                                       bool& wouldAct) {
    const std::string target = walked.Path();
    struct stat targetInfo {};
    const bool hasTarget = targetFd >= 0 && ::fstat(targetFd, &targetInfo) == 0;
    const LeftoverPlace beside(walked);
    const OpenFolder dir = OpenFolderIn(walked.folder.get(), ".");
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
            OpenLeftover(place, kind, hasTarget ? targetInfo.st_uid : ::geteuid(), file);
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
        SyncFolder(walked.folder.get());
    }
    return failure;
}

// Opens target (no link) for reading, never for writing: a watcher must not see a write.
FileDescriptor OpenForReading(const WalkedPath& target) {
    struct stat info {};
    return OpenInFolder(target, O_RDONLY, info);
}

bool AnyNamesOfOursBeside(const WalkedPath& target) {
    const LeftoverPlace beside(target);
    const OpenFolder dir = OpenFolderIn(target.folder.get(), ".");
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

std::optional<FileFailure> CleanUpAfterKilledWriters(const WalkedPath& target, int targetFd) {
    bool wouldAct = false;
    Pass pass{LeftoverAction::PutRight, {}};
    auto failure = VisitBeside(target, targetFd, pass, wouldAct);
    pass.HandOn();
    return failure;
}

bool SurveyLeftoversBeside(const WalkedPath& target, LeftoverAction action) {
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

std::optional<std::string> BytesAfterPutBack(const WalkedPath& target) {
    if (!AnyNamesOfOursBeside(target)) {
        return std::nullopt;
    }
    const FileDescriptor file = OpenForReading(target);
    struct stat info {};
    const LeftoverPlace beside(target);
    const OpenFolder dir = OpenFolderIn(target.folder.get(), ".");
    if (!file.isOpen() || ::fstat(file.get(), &info) != 0 || !dir) {
        return std::nullopt;
    }
    for (const auto& [leftover, kind] : NamesOfOurs(
             dir.get(), [&beside](std::string_view entry) { return beside.KindOfEntry(entry); })) {
        FileDescriptor backup;
        if (kind != Leftover::Backup ||
            OpenLeftover({::dirfd(dir.get()), beside.folder, leftover}, kind, info.st_uid,
                         backup) != Opened::Abandoned) {
            continue;
        }
        const BackupJudgement judgement = JudgeBackup(backup.get(), file.get(), target.name);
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

std::optional<FileFailure> PutRightBeside(const WalkedPath& target, LeftoverAction action) {
    const bool mayWrite = ::faccessat(target.folder.get(), target.name.c_str(), W_OK,
                                      AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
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
    WalkedPath walked;
    if (WalkPath(folder, FileFailure::Step::Open, walked)) {
        return std::nullopt;  // reading the folder says why
    }
    const OpenFolder dir = OpenFolderIn(walked.folder.get(), walked.name.c_str());
    if (!dir) {
        return std::nullopt;
    }
    std::vector<std::string> targets;
    bool removed = false;
    Pass pass{action, {}};
    for (const auto& [name, kind] : NamesOfOurs(dir.get(), KindOfAnyEntry)) {
        const Place place{::dirfd(dir.get()), folder, name};
        FileDescriptor file;
        const Opened opened = OpenLeftover(place, kind, ::geteuid(), file);
        if (opened != Opened::Abandoned) {
            continue;  // a live writer's, or judged beside its file against that file's owner
        }
        if (kind == Leftover::Temp) {
            bool wouldAct = false;
            HandleTemp(place, pass, wouldAct, removed);
            continue;
        }
        const BackupJudgement head = ReadBackupHead(file.get());
        const std::string prefix = HiddenNamePrefix(::dirfd(dir.get()), head.name);
        if (head.verdict == BackupVerdict::Finished && name.starts_with(prefix) &&
            KindOfSuffix(std::string_view(name).substr(prefix.size())) == Leftover::Backup) {
            if (std::find(targets.begin(), targets.end(), head.name) == targets.end()) {
                targets.push_back(head.name);
            }
        } else {
            pass.Note(messages::kNotOurBackup, {place.Path()});
        }
    }
    pass.HandOn();
    if (removed) {
        SyncFolder(::dirfd(dir.get()));
    }
    for (std::string& name : targets) {
        struct stat info {};
        if (::fstatat(::dirfd(dir.get()), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode)) {
            continue;  // no file of its name is there to put right: its backup stays
        }
        WalkedPath target{FileDescriptor(::fcntl(::dirfd(dir.get()), F_DUPFD_CLOEXEC, 0)),
                          walked.Path(), std::move(name)};
        if (auto failure = PutRightBeside(target, action)) {
            return failure;
        }
    }
    return std::nullopt;
}

}  // namespace core
