#include "core/whitelist/whitelist_run.h"

#include <sys/stat.h>

#include "core/fast/lint_worker.h"
#include "core/files/atomic_file.h"
#include "core/files/file_io.h"
#include "core/lint/entry_origins.h"
#include "core/lists/contact_folder.h"
#include "core/lists/line_reader.h"
#include "core/messages.h"
#include "core/whitelist/exclusions.h"
#include "core/whitelist/shared_providers.h"
#include "core/whitelist/whitelist_collection.h"
#include "core/whitelist/whitelist_entry.h"

namespace core {
namespace {

// Everything the result's comparison points into.
struct RunBytes {
    explicit RunBytes(const ListOrder& order) : whitelist(order) {}
    WhitelistCollection whitelist;
    std::vector<std::string_view> kept;  // the entries the exclusions leave, which formatted views
    FormattedWhitelist formatted;
    std::string existing;
};

// Reads one contact list, logs its path once it is open, adds the entry of every line, and
// hands every line to the linter when there is one.
void CollectContactList(const std::string& path, WhitelistCollection& whitelist, const LogLine& log,
                        LintWorker* linter) {
    EntryBatch batch(whitelist);
    ListReading reading;
    if (linter != nullptr) {
        linter->BeginList(path);
    }
    auto onLine = [&](std::string_view line, std::size_t number) {
        if (linter != nullptr) {
            linter->Line(line, number, reading);
        }
        if (const std::optional<EntrySource> source = EntrySourceOf(line)) {
            batch.Add(*source);
        }
    };
    RequireListRead(ForEachNumberedListLine(
                        path,
                        [&] {
                            if (log) {
                                log(path);
                            }
                        },
                        onLine, linter != nullptr ? &reading : nullptr),
                    path);
    batch.Flush();
    if (linter != nullptr) {
        linter->EndList(reading);
    }
}

// A whitelist written over one of its own sources, or as a new one, would feed on itself in
// the next run.
void RefuseContactListAsTarget(const std::string& target, const std::string& contactFolder,
                               const std::vector<std::string>& paths) {
    if (WouldBeContactList(target, contactFolder)) {
        throw TargetIsContactList(
            FormatMessage(messages::kTargetWouldBeContactList, {target, contactFolder}));
    }
    struct stat output {};
    if (::stat(target.c_str(), &output) != 0 || !S_ISREG(output.st_mode)) {
        return;
    }
    for (const std::string& path : paths) {
        struct stat list {};
        if (::stat(path.c_str(), &list) == 0 && list.st_dev == output.st_dev &&
            list.st_ino == output.st_ino) {
            throw TargetIsContactList(
                FormatMessage(messages::kTargetIsContactList, {target, path}));
        }
    }
}

void SetLossReason(const WhitelistRunRequest& request, WhitelistRunResult& result) {
    result.change->lossReason =
        LossReason(*result.change, result.existingBytes, request.format, request.maxLossPercent);
}

// The comparison of --check: the change, whether there is one, and whether the guard would
// let it through.
void Check(const WhitelistRunRequest& request, const FileContent& content, RunBytes& bytes,
           WhitelistRunResult& result) {
    const bool exists = IsRegularFile(request.target);
    if (exists) {
        // What the run would compare with: the previous bytes, where it would put them back.
        std::optional<std::string> putBack = BytesAfterRecovery(request.target);
        bytes.existing = putBack ? std::move(*putBack) : ReadFileBytes(request.target);
    }
    result.change = CompareWhitelists(bytes.existing, content);
    result.existingBytes = bytes.existing;
    result.wouldChange = !exists || !(content == bytes.existing);
    result.wouldBeRefused = result.wouldChange && request.guarded &&
                            LosesTooMuch(*result.change, request.maxLossPercent);
    if (result.wouldBeRefused) {
        SetLossReason(request, result);
    }
    result.outcome = WhitelistOutcome::Checked;
}

// Writes the whitelist unless the file there holds it already or the guard keeps that file.
WhitelistOutcome Replace(const WhitelistRunRequest& request, const FileContent& content,
                         RunBytes& bytes, WhitelistRunResult& result) {
    const bool exists = IsRegularFile(request.target);
    if (exists && FileHolds(request.target, content)) {
        return WhitelistOutcome::Unchanged;
    }
    // Only an existing whitelist can lose entries.
    if (exists && request.guarded) {
        bytes.existing = ReadFileBytes(request.target);
        result.change = CompareWhitelists(bytes.existing, content);
        result.existingBytes = bytes.existing;
        if (LosesTooMuch(*result.change, request.maxLossPercent)) {
            SetLossReason(request, result);
            if (!(request.confirmLoss && request.confirmLoss(*result.change))) {
                return WhitelistOutcome::Refused;
            }
        }
    }
    ReplaceFile(request.target, content);
    return WhitelistOutcome::Written;
}

void EndIfCancelled(const WhitelistRunRequest& request) {
    if (request.cancelled && request.cancelled()) {
        throw WhitelistRunCancelled(messages::kRunCancelled);
    }
}

// Recovers and writes (or checks) the target, waiting for its lock as the request says.
void WriteOrCheck(const WhitelistRunRequest& request, const FileContent& content, RunBytes& bytes,
                  WhitelistRunResult& result) {
    const ScopedLockWait wait(
        LockWait{request.onLockWait, request.cancelled, request.lockWaitLimit});
    try {
        // A write killed outright is undone before the whitelist there is read; a check only
        // says what a run would do.
        RecoverInterruptedWrite(request.target, request.checkOnly ? LeftoverAction::ReportOnly
                                                                  : LeftoverAction::PutRight);
        if (request.checkOnly) {
            Check(request, content, bytes, result);
        } else {
            result.outcome = Replace(request, content, bytes, result);
        }
    } catch (const UserError& error) {
        if (!(request.cancelled && request.cancelled())) {
            throw;
        }
        if (error.pattern().empty()) {
            throw WhitelistRunCancelled(std::string(error.what()));
        }
        throw WhitelistRunCancelled(error.pattern(), error.path());
    }
}

}  // namespace

std::optional<std::string> WhitelistTarget(const std::optional<std::string>& given,
                                           const std::string& programFolder) {
    return given ? given : TransferTarget(programFolder);
}

std::vector<std::string> ContactListPaths(const std::string& contactFolder, LeftoverAction action) {
    if (const auto failure =
            RecoverInterruptedWritesIn(contactFolder.empty() ? "/" : contactFolder, action)) {
        throw FileError(*failure);
    }
    std::vector<std::string> paths;
    for (const std::string& name : ListContactFiles(contactFolder)) {
        paths.push_back(ContactListPath(contactFolder, name));
    }
    return paths;
}

WhitelistRunResult RunWhitelist(const WhitelistRunRequest& request, const ListOrder& order) {
    // An empty contact folder names the root folder.
    const std::string folder = request.contactFolder.empty() ? "/" : request.contactFolder;
    RequireReadableFolder(folder);
    const LeftoverAction leftovers =
        request.checkOnly ? LeftoverAction::ReportOnly : LeftoverAction::PutRight;
    const std::vector<std::string> paths = ContactListPaths(request.contactFolder, leftovers);
    if (!request.stream) {
        // Before anything reads the file there (the guard, a check).
        RequireFollowableForWrite(request.target);
        RefuseContactListAsTarget(request.target, request.contactFolder, paths);
    }
    SharedProviders::Installed();  // a bad list of providers stops the run before it reads
    // Read first: an exclusion file that cannot be read stops the run before it reads lists.
    const Exclusions exclusions = Exclusions::ReadFrom(request.contactFolder);
    const auto bytes = std::make_shared<RunBytes>(order);
    WhitelistRunResult result;
    // Findings are made on a thread of their own, from the lines read here.
    std::optional<LintWorker> linter;
    if (request.onFinding) {
        linter.emplace(request.onFinding);
    }
    for (const std::string& path : paths) {
        // A list gone or made a folder since the folder was listed is passed over.
        EndIfCancelled(request);
        if (IsContactListEntry(path)) {
            CollectContactList(path, bytes->whitelist, request.log, linter ? &*linter : nullptr);
            result.listsRead.push_back(path);
        }
    }
    // Without a word, a run of an empty or wrong folder looks like one that lost entries.
    if (result.listsRead.empty()) {
        const LogLine& remark = request.note ? request.note : request.log;
        if (remark) {
            remark(FormatMessage(messages::kNoContactLists, folder));
        }
    }
    if (linter) {
        result.findings = linter->Finish();
        // Its thread is gone before anything is written: an ending signal sent to the process
        // must find only threads that hold it back while a write is going.
        linter.reset();
    }
    // The addresses at shared mail providers come from a second reading of the lists, which
    // only runs when such entries are there: the first keeps nothing but the entries.
    const EntryLines linesOf = [&result](const std::set<std::string, std::less<>>& entries) {
        return FindDistinctEntryLines(result.listsRead, entries);
    };
    // Exclusions are a step of their own over the collected entries, not part of the reading.
    bytes->kept =
        WithoutExcluded(bytes->whitelist.Ordered(), exclusions, linesOf, result.excluded);
    if (request.log) {
        for (const ExcludedEntry& excluded : result.excluded) {
            request.log(FormatMessage(messages::kEntryExcluded,
                                      {excluded.entry, ExclusionPlace(excluded.by)}));
        }
    }
    result.entries = bytes->kept.size();
    FilterSources sources;
    sources.linesOf = WithoutExcludedLines(linesOf, exclusions);
    bytes->formatted = FormatWhitelist(bytes->kept, request.format, sources);
    if (request.format == WhitelistFormat::Twexlist) {
        result.entries = bytes->formatted.entries.size();  // the lines the file holds
    }
    result.rejected = std::move(bytes->formatted.rejected);
    result.folded = std::move(bytes->formatted.folded);
    result.keptBytes = bytes;

    const FileContent content = bytes->formatted.Content();
    result.content = content;
    if (request.stream) {
        request.stream(content);
        result.outcome = WhitelistOutcome::Written;
        return result;
    }
    EndIfCancelled(request);
    WriteOrCheck(request, content, *bytes, result);
    return result;
}

}  // namespace core
