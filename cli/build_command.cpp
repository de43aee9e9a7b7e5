#include "cli/build_command.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>

#include "cli/cli.h"
#include "cli/reporter.h"
#include "contacts/atomic_file.h"
#include "contacts/contact_folder.h"
#include "contacts/entry_origins.h"
#include "contacts/file_io.h"
#include "contacts/list_order.h"
#include "contacts/messages.h"
#include "contacts/quoted_text.h"
#include "contacts/user_error.h"
#include "contacts/whitelist_collection.h"
#include "contacts/whitelist_format.h"
#include "contacts/whitelist_guard.h"
#include "contacts/whitelist_run.h"

namespace cli {
namespace {

constexpr const char* kStdout = "-";
constexpr double kDefaultMaxLoss = 50.0;

struct BuildSettings {
    std::string contactFolder;
    std::string target;
    contacts::WhitelistFormat format = contacts::WhitelistFormat::Twexlist;
    double maxLoss = kDefaultMaxLoss;
    bool force = false;
    bool check = false;
};

double ParseMaxLoss(const std::string& text) {
    double value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Written so that NaN, which compares false to everything, is refused too.
    if (error != std::errc{} || end != text.data() + text.size() || !(value >= 0 && value <= 100)) {
        throw UsageError("--max-loss erwartet einen Prozentsatz von 0 bis 100, nicht »" + text +
                         "«");
    }
    return value;
}

// Where the whitelist was looked for: the folder, and why it is the program folder.
std::string NoTransferFolder(const contacts::ProgramFolderPlace& program) {
    std::string where = program.folder;
    if (program.kind == contacts::ProgramFolderKind::Configured) {
        where += " (GREYLIST_HOME)";
    }
    return "Kein Ordner transfer in " + where + ": bitte --output DATEI angeben";
}

BuildSettings Settings(const Options& options, const contacts::ProgramFolderPlace& program) {
    AllowOnly(options, {"--contacts", "--output", "--format", "--max-loss", "--force", "--check"});
    if (!options.operands.empty()) {
        throw UsageError("Unerwartetes Argument " + options.operands.front());
    }
    BuildSettings settings;
    settings.contactFolder = ContactFolderOption(options, program);
    if (options.output) {
        settings.target = *options.output;
    } else if (auto transfer = contacts::TransferTarget(program.folder)) {
        settings.target = *transfer;
    } else {
        throw UsageError(NoTransferFolder(program));
    }
    if (options.format) {
        const auto format = contacts::WhitelistFormatNamed(*options.format);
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

// A whitelist written over one of its own sources, or as a new one, would feed on itself in
// the next run.
void RefuseContactListAsTarget(const std::string& target, const std::string& contactFolder,
                               const std::vector<std::string>& paths) {
    if (target != kStdout && contacts::WouldBeContactList(target, contactFolder)) {
        throw UsageError("Das Ziel " + target + " wäre eine Kontaktliste in " + contactFolder);
    }
    struct stat output {};
    if (target == kStdout || ::stat(target.c_str(), &output) != 0 || !S_ISREG(output.st_mode)) {
        return;
    }
    for (const std::string& path : paths) {
        struct stat list {};
        if (::stat(path.c_str(), &list) == 0 && list.st_dev == output.st_dev &&
            list.st_ino == output.st_ino) {
            throw UsageError("Das Ziel " + target + " ist eine der Kontaktlisten " + path);
        }
    }
}

// True when there is a whitelist file at target to compare with.
bool HasWhitelist(const std::string& target) {
    return target != kStdout && contacts::IsRegularFile(target);
}

// A remark about a whitelist entry: printed once for every list line that gave the entry, or
// once without a line where none is found.
struct EntryRemark {
    std::string entry;
    std::string text;
};

void RemarkAtEachOrigin(const std::vector<EntryRemark>& remarks,
                        const std::vector<std::string>& paths,
                        const std::function<void(const std::string&)>& print) {
    if (remarks.empty()) {
        return;
    }
    std::set<std::string, std::less<>> entries;
    for (const EntryRemark& remark : remarks) {
        entries.insert(remark.entry);
    }
    const auto origins = contacts::FindEntryOrigins(paths, entries);
    for (const EntryRemark& remark : remarks) {
        const auto found = origins.find(remark.entry);
        if (found == origins.end()) {
            print(remark.text);
            continue;
        }
        for (const contacts::LineOrigin& origin : found->second) {
            print(origin.path + ':' + std::to_string(origin.line) + ": " + remark.text);
        }
    }
}

void WarnAboutRejected(const std::vector<contacts::RejectedEntry>& rejected,
                       const std::vector<std::string>& paths, Reporter& report) {
    std::vector<EntryRemark> remarks;
    for (const auto& item : rejected) {
        remarks.push_back({item.entry, contacts::QuotedExcerpt(item.entry) +
                                           " ergibt keine gültige Domain (" + item.problem +
                                           ") und fehlt in der Ausgabe."});
    }
    RemarkAtEachOrigin(remarks, paths,
                       [&report](const std::string& line) { report.Warning(line); });
}

// Postfix folds the Unicode form of these domains into another domain.
void NoteFoldedForms(const std::vector<contacts::FoldedForm>& folded,
                     const std::vector<std::string>& paths, Reporter& report) {
    std::vector<EntryRemark> remarks;
    for (const contacts::FoldedForm& form : folded) {
        remarks.push_back({form.entry, "»" + form.unicode + "« steht nur als " + form.ascii +
                                           " in der Tabelle: Postfix faltet die Unicode-Form zu »" +
                                           form.folded + "«, einer anderen Domain."});
    }
    RemarkAtEachOrigin(remarks, paths, [&report](const std::string& line) { report.Note(line); });
}

int ReportChange(const contacts::WhitelistChange& change, bool unchanged, Reporter& report) {
    for (const std::string_view line : change.added) {
        report.Answer("+ " + std::string(line));
    }
    for (const std::string_view line : change.removed) {
        report.Answer("- " + std::string(line));
    }
    std::ostream& out = report.out();
    out << change.added.size() << " neu, " << change.removed.size() << " entfernt; bisher "
        << change.existingCount << " Einträge, danach " << change.newCount << ".\n";
    return unchanged ? kSuccess : kChanged;
}

std::string RefusalMessage(const std::string& target, const contacts::WhitelistChange& change,
                           double maxLoss) {
    char percent[32];
    std::snprintf(percent, sizeof percent, "%g", maxLoss);
    return "Whitelist " + target + " nicht ersetzt: sie hätte " + std::to_string(change.newCount) +
           " statt " + std::to_string(change.existingCount) + " Einträge, " +
           std::to_string(change.removed.size()) + " Einträge fielen weg (erlaubt: höchstens " +
           percent + " %). Mit --force wird sie trotzdem geschrieben.";
}

void WriteToStdout(const contacts::FileContent& content, std::ostream& out) {
    content.ForEachPiece([&out](std::string_view piece) {
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        return out ? 0 : 1;
    });
    out.flush();
    if (!out) {
        throw contacts::UserError(contacts::messages::kStreamWriteError);
    }
}

}  // namespace

int Build(const Options& options, const contacts::ProgramFolderPlace& program, Reporter& report) {
    const BuildSettings settings = Settings(options, program);
    const std::vector<std::string> paths = contacts::ContactListPaths(settings.contactFolder);
    RefuseContactListAsTarget(settings.target, settings.contactFolder, paths);
    // With the whitelist on stdout, the log goes to stderr.
    const bool logOnStderr = settings.target == kStdout;
    const auto log = [&](std::string_view line) { report.Log(line, logOnStderr); };

    const contacts::ListOrder order(contacts::ListOrder::UserLocaleName());
    contacts::WhitelistCollection whitelist(order);
    // --check prints only the change, so a script can read it line by line.
    contacts::CollectContactFiles(paths, whitelist, [&](std::string_view line) {
        if (!settings.check) {
            log(line);
        }
    });
    const contacts::FormattedWhitelist formatted =
        contacts::FormatWhitelist(whitelist.Ordered(), settings.format);
    WarnAboutRejected(formatted.rejected, paths, report);
    NoteFoldedForms(formatted.folded, paths, report);

    // The new whitelist is written piece by piece and compared with the file there a piece at
    // a time; only the file is held whole where their lines are compared.
    const contacts::FileContent content = formatted.Content();
    if (settings.target != kStdout) {
        // A write killed outright is undone before the whitelist there is read.
        contacts::RecoverInterruptedWrite(settings.target);
    }
    const bool exists = HasWhitelist(settings.target);
    if (settings.check) {
        // The change points into both.
        const std::string existing = exists ? contacts::ReadFileBytes(settings.target) : "";
        return ReportChange(contacts::CompareWhitelists(existing, content),
                            exists && content == existing, report);
    }
    const bool unchanged = exists && contacts::FileHolds(settings.target, content);
    if (unchanged) {
        log("");
        log(contacts::FormatMessage(contacts::messages::kFileUnchanged, settings.target));
        return kSuccess;
    }
    // Only an existing whitelist can lose entries.
    if (exists && !settings.force) {
        const std::string existing = contacts::ReadFileBytes(settings.target);
        const contacts::WhitelistChange change = contacts::CompareWhitelists(existing, content);
        if (contacts::LosesTooMuch(change, settings.maxLoss)) {
            report.Error(RefusalMessage(settings.target, change, settings.maxLoss));
            return kRefused;
        }
    }
    if (settings.target == kStdout) {
        WriteToStdout(content, report.out());
    } else {
        contacts::ReplaceFile(settings.target, content);
    }
    log("");
    log(settings.target == kStdout
            ? std::string("Whitelist auf die Standardausgabe geschrieben")
            : contacts::FormatMessage(contacts::messages::kFileCreated, settings.target));
    return kSuccess;
}

}  // namespace cli
