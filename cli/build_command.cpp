#include "cli/build_command.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "cli/cli.h"
#include "cli/lock_wait.h"
#include "cli/max_loss_option.h"
#include "cli/reporter.h"
#include "core/files/error_cause.h"
#include "core/lint/entry_origins.h"
#include "core/lists/contact_folder.h"
#include "core/messages.h"
#include "core/text/quoted_text.h"
#include "core/text/text_codec.h"
#include "core/user_error.h"
#include "core/whitelist/list_order.h"
#include "core/whitelist/whitelist_format.h"
#include "core/whitelist/whitelist_guard.h"
#include "core/whitelist/whitelist_run.h"

namespace cli {
namespace {

constexpr const char* kStdout = "-";

struct BuildSettings {
    std::string contactFolder;
    std::string target;
    core::WhitelistFormat format = core::WhitelistFormat::Twexlist;
    double maxLoss = core::kDefaultMaxLossPercent;
    bool force = false;
    bool check = false;
};

// Where the whitelist was looked for: the folder, and why it is the program folder.
std::string NoTransferFolder(const core::ProgramFolderPlace& program) {
    std::string where = program.folder;
    if (program.kind == core::ProgramFolderKind::Configured) {
        where += " (GREYLIST_HOME)";
    }
    return "Kein Ordner transfer in " + where + ": bitte --output DATEI angeben";
}

BuildSettings Settings(const Options& options, const core::ProgramFolderPlace& program) {
    AllowOnly(options, {"--contacts", "--output", "--format", "--max-loss", "--lock-wait",
                        "--force", "--check"});
    AllowNoOperands(options);
    BuildSettings settings;
    settings.contactFolder = ContactFolderOption(options, program);
    const auto target = core::WhitelistTarget(options.output, program.folder);
    if (!target) {
        throw UsageError(NoTransferFolder(program));
    }
    settings.target = *target;
    if (options.format) {
        const auto format = core::WhitelistFormatNamed(*options.format);
        if (!format) {
            constexpr std::string_view kFormats[] = {"twexlist", "postfix", "exim", "rspamd"};
            throw UnknownWord(
                "Unbekanntes Format " + *options.format + " (twexlist, postfix, exim oder rspamd)",
                *options.format, kFormats);
        }
        settings.format = *format;
    }
    if (options.maxLoss) {
        settings.maxLoss = ParseMaxLoss(*options.maxLoss);
    }
    settings.force = options.force;
    settings.check = options.check;
    return settings;
}

// A remark about a whitelist entry: printed once for every list line that gave the entry, or
// once without a line where none is found; a remark about one line only at that line.
struct EntryRemark {
    std::string entry;
    std::string text;
    bool warning;  // else a note
    std::optional<core::LineOrigin> origin;
};

std::vector<EntryRemark> RemarksOf(const core::WhitelistRunResult& result) {
    std::vector<EntryRemark> remarks;
    for (const auto& item : result.rejected) {
        remarks.push_back({item.entry, core::LeftOutMessage(item), true, item.origin});
    }
    // Postfix folds the Unicode form of these domains into another domain.
    for (const core::FoldedForm& form : result.folded) {
        remarks.push_back({form.entry,
                           form.ascii.empty()
                               ? "»" + form.unicode +
                                     "« fehlt in der Tabelle: Postfix faltet es zu »" +
                                     form.folded + "«, einer anderen Adresse."
                               : "»" + form.unicode + "« steht nur als " + form.ascii +
                                     " in der Tabelle: Postfix faltet die Unicode-Form zu »" +
                                     form.folded + "«, einer anderen Domain.",
                           false, std::nullopt});
    }
    return remarks;
}

// A remark as printed: at its list line, or without one.
struct PlacedRemark {
    std::size_t list;  // index in the run's reading order; past the end without a line
    std::size_t line;
    std::string text;
    bool warning;
};

std::string AtLine(const core::LineOrigin& origin, const std::string& text) {
    return origin.path + ':' + std::to_string(origin.line) + ": " + text;
}

// The warnings and notes of a run at the list lines they come from, in list and line order as
// lint gives its findings: the lists are read once more for all of them together, and not at
// all when nothing would be printed. Remarks that no line gives come last.
void RemarkAtEachOrigin(const core::WhitelistRunResult& result, Reporter& report) {
    const std::vector<EntryRemark> remarks = RemarksOf(result);
    if (remarks.empty() || report.quiet()) {
        return;
    }
    std::set<std::string, std::less<>> entries;
    for (const EntryRemark& remark : remarks) {
        if (!remark.origin) {
            entries.insert(remark.entry);
        }
    }
    const auto origins = entries.empty() ? std::map<std::string, std::vector<core::LineOrigin>>()
                                         : core::FindEntryOrigins(result.listsRead, entries);
    std::map<std::string_view, std::size_t> listIndex;
    for (std::size_t i = 0; i < result.listsRead.size(); ++i) {
        listIndex.emplace(result.listsRead[i], i);
    }
    std::vector<PlacedRemark> placed;
    const auto place = [&](const core::LineOrigin& origin, const EntryRemark& remark) {
        const auto list = listIndex.find(origin.path);
        placed.push_back({list != listIndex.end() ? list->second : result.listsRead.size(),
                          origin.line, AtLine(origin, remark.text), remark.warning});
    };
    for (const EntryRemark& remark : remarks) {
        if (remark.origin) {
            place(*remark.origin, remark);
            continue;
        }
        const auto found = origins.find(remark.entry);
        if (found == origins.end()) {
            placed.push_back({result.listsRead.size(), 0, remark.text, remark.warning});
            continue;
        }
        for (const core::LineOrigin& origin : found->second) {
            place(origin, remark);
        }
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
        return std::tie(a.list, a.line) < std::tie(b.list, b.line);
    });
    for (const PlacedRemark& remark : placed) {
        remark.warning ? report.Warning(remark.text) : report.Note(remark.text);
    }
}

std::string FindingsLine(std::size_t findings) {
    return findings == 1 ? "1 Befund; greylist-cli lint zeigt ihn"
                         : std::to_string(findings) + " Befunde; greylist-cli lint zeigt sie";
}

void ReportChange(const core::WhitelistChange& change, Reporter& report) {
    // Decoded as lint and explain show lines: a Windows-1252 line of an old file as well.
    for (const std::string_view line : change.added) {
        report.Answer("+ " + core::AsUtf8(line));
    }
    for (const std::string_view line : change.removed) {
        report.Answer("- " + core::AsUtf8(line));
    }
    report.out() << change.added.size() << " neu, " << change.removed.size() << " entfernt; bisher "
                 << change.existingCount << " Einträge, danach " << change.newCount << ".\n";
}

void WriteToStdout(const core::FileContent& content, std::ostream& out) {
    // The stream keeps no error number: the last call's is the cause (ENOSPC, EPIPE, EBADF).
    int cause = 0;
    const auto failed = [&out, &cause] {
        if (!out && cause == 0) {
            cause = errno;
        }
        return !out;
    };
    errno = 0;
    content.ForEachPiece([&](std::string_view piece) {
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        return failed() ? 1 : 0;
    });
    out.flush();
    if (failed()) {
        throw core::UserError(cause != 0 ? core::WithCause(core::messages::kStreamWriteError, cause)
                                         : std::string(core::messages::kStreamWriteError));
    }
}

}  // namespace

int Build(const Options& options, const core::ProgramFolderPlace& program, Reporter& report) {
    const BuildSettings settings = Settings(options, program);
    // With the whitelist on stdout, the log goes to stderr.
    const bool toStdout = settings.target == kStdout;
    const auto log = [&](std::string_view line) { report.Log(line, toStdout); };

    core::WhitelistRunRequest request;
    request.contactFolder = settings.contactFolder;
    request.target = settings.target;
    request.format = settings.format;
    request.checkOnly = settings.check;
    request.guarded = !settings.force;
    request.maxLossPercent = settings.maxLoss;
    const core::LockWait wait = LockWaitOption(options, report);
    request.onLockWait = wait.onWaiting;
    request.lockWaitLimit = wait.limit;
    // --check prints only the change, so a script can read it line by line.
    if (!settings.check) {
        request.log = log;
        // Scripts read stdout as the run log alone; hints about the run go beside it.
        request.note = [&report](std::string_view line) { report.Note(line); };
    }
    // The count of lint's findings follows the log: the whitelist keeps what they are about.
    const bool countFindings = !settings.check && !report.quiet();
    if (countFindings) {
        request.onFinding = [](const core::LintFinding&) {};
    }
    const auto tellFindings = [&](const core::WhitelistRunResult& run) {
        if (countFindings && run.findings > 0) {
            report.Note(FindingsLine(run.findings));
        }
    };
    if (toStdout) {
        request.stream = [&report](const core::FileContent& content) {
            WriteToStdout(content, report.out());
        };
    }
    const core::ListOrder order(core::ListOrder::UserLocaleName());
    core::WhitelistRunResult result;
    try {
        result = core::RunWhitelist(request, order);
    } catch (const core::TargetIsContactList& error) {
        throw UsageError(error.what());
    }
    RemarkAtEachOrigin(result, report);

    switch (result.outcome) {
        case core::WhitelistOutcome::Checked:
            // Quiet and nothing would change: nothing for cron to mail.
            if (result.wouldChange || !report.quiet()) {
                ReportChange(*result.change, report);
            }
            if (result.wouldBeRefused) {
                report.Error("Whitelist " + settings.target +
                             " würde nicht ersetzt: " + result.change->lossReason +
                             ". Mit --force würde sie trotzdem geschrieben.");
                return kRefused;
            }
            return result.wouldChange ? kChanged : kSuccess;
        case core::WhitelistOutcome::Refused:
            tellFindings(result);
            report.Error("Whitelist " + settings.target +
                         " nicht ersetzt: " + result.change->lossReason +
                         ". Mit --force wird sie trotzdem geschrieben.");
            return kRefused;
        case core::WhitelistOutcome::Unchanged:
            log("");
            log(core::FormatMessage(core::messages::kFileUnchanged, settings.target));
            tellFindings(result);
            break;
        case core::WhitelistOutcome::Written:
            log("");
            log(toStdout ? std::string("Whitelist auf die Standardausgabe geschrieben")
                         : core::FormatMessage(core::messages::kFileCreated, settings.target));
            tellFindings(result);
            break;
    }
    // The log on stderr: the end of Run looks at stdout only.
    if (toStdout && !report.err().flush()) {
        return kFailure;
    }
    return kSuccess;
}

}  // namespace cli
