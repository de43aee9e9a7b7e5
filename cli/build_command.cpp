#include "cli/build_command.h"

#include <cerrno>
#include <charconv>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "cli/cli.h"
#include "cli/lock_wait.h"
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

double ParseMaxLoss(const std::string& text) {
    double value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Written so that NaN, which compares false to everything, is refused too.
    if (error != std::errc{} || end != text.data() + text.size() || !(value >= 0 && value <= 100)) {
        // A German locale writes 12,5; the option is read the same under every locale.
        throw UsageError(core::FormatMessage(text.find(',') != std::string::npos
                                                 ? core::messages::cli::kMaxLossWithComma
                                                 : core::messages::cli::kMaxLossInvalid,
                                             text));
    }
    return value + 0.0;  // -0 is 0
}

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
            throw UsageError("Unbekanntes Format " + *options.format +
                             " (twexlist, postfix, exim oder rspamd)");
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

std::string AtLine(const core::LineOrigin& origin, const std::string& text) {
    return origin.path + ':' + std::to_string(origin.line) + ": " + text;
}

// The warnings and notes of a run at the list lines they come from: the lists are read once
// more for all of them together, and not at all when nothing would be printed.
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
    for (const EntryRemark& remark : remarks) {
        const auto print = [&](const std::string& line) {
            remark.warning ? report.Warning(line) : report.Note(line);
        };
        if (remark.origin) {
            print(AtLine(*remark.origin, remark.text));
            continue;
        }
        const auto found = origins.find(remark.entry);
        if (found == origins.end()) {
            print(remark.text);
            continue;
        }
        for (const core::LineOrigin& origin : found->second) {
            print(AtLine(origin, remark.text));
        }
    }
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

// The shortest text that reads back as the same number: 62.4999999 stays 62.4999999.
std::string Percent(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Why the guard keeps the file: the rule that applies, and a change of format when the lines
// there are written in another one, as then every entry seems to fall away.
std::string RefusalReason(const core::WhitelistRunResult& result, const BuildSettings& settings) {
    const core::WhitelistChange& change = *result.change;
    if (change.existingUnreadable) {
        return core::messages::cli::kOldWhitelistUnreadable;
    }
    std::string reason;
    const auto existingFormat = core::WhitelistFormatOfFile(result.existingBytes);
    if (existingFormat && *existingFormat != settings.format) {
        reason = "sie steht im Format " + std::string(core::WhitelistFormatName(*existingFormat)) +
                 ", die neue im Format " + std::string(core::WhitelistFormatName(settings.format)) +
                 "; ";
    }
    if (change.newCount == 0) {
        return reason + "sie wäre leer statt " + std::to_string(change.existingCount) +
               " Einträge (eine leere Whitelist ersetzt nie eine volle)";
    }
    return reason + "sie hätte " + std::to_string(change.newCount) + " statt " +
           std::to_string(change.existingCount) + " Einträge, " +
           std::to_string(change.removed.size()) + " Einträge fielen weg (erlaubt: höchstens " +
           Percent(settings.maxLoss) + " %)";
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
    }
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
            ReportChange(*result.change, report);
            if (result.wouldBeRefused) {
                report.Error("Whitelist " + settings.target +
                             " würde nicht ersetzt: " + RefusalReason(result, settings) +
                             ". Mit --force würde sie trotzdem geschrieben.");
                return kRefused;
            }
            return result.wouldChange ? kChanged : kSuccess;
        case core::WhitelistOutcome::Refused:
            report.Error("Whitelist " + settings.target +
                         " nicht ersetzt: " + RefusalReason(result, settings) +
                         ". Mit --force wird sie trotzdem geschrieben.");
            return kRefused;
        case core::WhitelistOutcome::Unchanged:
            log("");
            log(core::FormatMessage(core::messages::kFileUnchanged, settings.target));
            break;
        case core::WhitelistOutcome::Written:
            log("");
            log(toStdout ? std::string("Whitelist auf die Standardausgabe geschrieben")
                         : core::FormatMessage(core::messages::kFileCreated, settings.target));
            break;
    }
    // The log on stderr: the end of Run looks at stdout only.
    if (toStdout && !report.err().flush()) {
        return kFailure;
    }
    return kSuccess;
}

}  // namespace cli
