#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/file_content.h"
#include "core/files/killed_writers.h"
#include "core/files/write_lock.h"
#include "core/lint/contact_lint.h"
#include "core/user_error.h"
#include "core/whitelist/exclusions.h"
#include "core/whitelist/list_order.h"
#include "core/whitelist/whitelist_format.h"
#include "core/whitelist/whitelist_guard.h"

namespace core {

/// Receives each line of the run log.
using LogLine = std::function<void(std::string_view)>;

/// The guard's default: a whitelist may lose at most half of its entries unasked.
inline constexpr double kDefaultMaxLossPercent = 50.0;

/// What a whitelist run is asked to do.
///
/// Threads: log, confirmLoss, onLockWait and cancelled are called on the thread that called
/// RunWhitelist, one after another; onFinding is called on the run's lint thread, at the same
/// time as those, and never after RunWhitelist has returned. A front end whose callbacks touch
/// state of another thread (a window's widgets) hands every call over to that thread itself.
struct WhitelistRunRequest {
    std::string contactFolder;
    /// The whitelist file; it is compared with the new whitelist and left alone when it holds
    /// it already.
    std::string target;
    /// Set: the whitelist goes here instead of into target, which is then neither compared
    /// nor written.
    std::function<void(const FileContent&)> stream;
    WhitelistFormat format = WhitelistFormat::Twexlist;
    /// Compare and report only; nothing is written.
    bool checkOnly = false;
    /// The guard: false replaces an existing whitelist whatever it loses.
    bool guarded = true;
    double maxLossPercent = kDefaultMaxLossPercent;
    /// Asked when the new whitelist would lose too much; true replaces it anyway. Unset: the
    /// guard refuses.
    std::function<bool(const WhitelistChange&)> confirmLoss;
    /// The path of each contact list as it is read.
    LogLine log;
    /// Set: a remark about the run that is no line of the run log itself (a folder without
    /// contact lists) goes here instead of into log, so that log stays the run's log alone.
    LogLine note;
    /// Set: what lint finds in the lists, from the same reading; called on the lint thread.
    FindingSink onFinding;

    // Waiting for the whitelist's lock. Any program that may read the whitelist may hold a
    // shared lock on it (flock -s) for as long as it likes; the run's write then waits for it.
    // Both callbacks are called on the run's thread and must not throw.

    /// Told once, about half a second into a wait for the lock: the file waited for. The front
    /// ends show messages::kWaitingForLock ("Datei %s ist gesperrt; warte …").
    std::function<void(const std::string& path)> onLockWait;
    /// Asked between the lists and several times a second while the run waits for a lock; true
    /// ends the run with WhitelistRunCancelled, nothing written. A window sets an atomic flag
    /// from its "Abbrechen" button (or on SIGTERM) and answers it here.
    std::function<bool()> cancelled;
    /// The longest wait for a lock; then the run fails with "Datei %s ist weiterhin gesperrt;
    /// Schreiben aufgegeben" (a UserError naming the file), nothing written.
    std::chrono::milliseconds lockWaitLimit = kDefaultLockWaitLimit;
};

enum class WhitelistOutcome {
    Written,    // target replaced (or the whitelist streamed)
    Unchanged,  // target already held the whitelist byte for byte
    Refused,    // the guard kept target
    Checked,    // checkOnly: nothing written
};

/// What a whitelist run did, for the front ends to present.
struct WhitelistRunResult {
    WhitelistOutcome outcome = WhitelistOutcome::Written;
    std::vector<std::string> listsRead;  // paths, in reading order
    std::size_t entries = 0;             // distinct entries collected; twexlist: those written
    std::size_t findings = 0;            // when asked for
    std::vector<RejectedEntry> rejected;
    /// Entries the exclusion files ("*.ausschluss") took away, in list order.
    std::vector<ExcludedEntry> excluded;
    std::vector<FoldedForm> folded;
    /// The comparison with the file there, when there was one to compare line by line (always
    /// for checkOnly). Its views stay valid while the result lives.
    std::optional<WhitelistChange> change;
    std::string_view existingBytes;  // the file there, when it was compared line by line
    /// checkOnly: the file would change; the guard would refuse the change.
    bool wouldChange = false;
    bool wouldBeRefused = false;

    /// The whitelist's bytes, valid while the result lives: what was written, or what the file
    /// there holds when it was unchanged.
    std::optional<FileContent> content;

    /// What the change's views and the content point into.
    std::shared_ptr<const void> keptBytes;
};

/// A target that is one of the contact lists: written, the whitelist would feed on itself.
class TargetIsContactList : public UserError {
public:
    using UserError::UserError;
};

/// A run ended by its cancelled callback: nothing was written. The text says where it stopped.
class WhitelistRunCancelled : public UserError {
public:
    using UserError::UserError;
};

/// The whitelist run of both front ends: reads every contact list of the contact folder
/// (which must exist and be readable: "Verzeichnis %s kann nicht gelesen werden") into a fresh
/// collection, formats it, compares it with the target there, and writes it unless it is
/// unchanged, the guard refuses the loss, or the run only checks. A list that cannot be opened
/// ends the run before anything is written.
WhitelistRunResult RunWhitelist(const WhitelistRunRequest& request, const ListOrder& order);

/// The whitelist file of a run: the one given (--output), else "twexlist.txt" in the folder
/// "transfer" beside the program when that folder exists; nothing when neither (the window then
/// asks in its save dialog, the CLI wants --output).
std::optional<std::string> WhitelistTarget(const std::optional<std::string>& given,
                                           const std::string& programFolder);

/// The paths of the contact lists of contactFolder, in enumeration order, once what writers
/// killed outright left in the folder is put right (RecoverInterruptedWritesIn; with ReportOnly,
/// a check, only noted), so that no torn list is read.
std::vector<std::string> ContactListPaths(const std::string& contactFolder,
                                          LeftoverAction action = LeftoverAction::PutRight);

}  // namespace core
