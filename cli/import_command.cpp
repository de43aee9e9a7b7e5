#include "cli/import_command.h"

#include <algorithm>
#include <charconv>

#include "carddav/book_address.h"
#include "cli/book_import_command.h"
#include "cli/cli.h"
#include "cli/lock_wait.h"
#include "cli/log_import_command.h"
#include "core/lists/source_import.h"
#include "core/messages.h"
#include "core/user_error.h"

namespace cli {
namespace {

core::ImportOptions ImportOptionsOf(const Options& options) {
    core::ImportOptions import;
    if (options.from) {
        import.kind = core::SourceKindNamed(*options.from);
        if (!import.kind) {
            throw UsageError("Unbekannte Quellart " + *options.from +
                             " (vcard, csv, ldif, mbox, maildir, plain, postfix-log, exim-log oder journal)");
        }
    }
    if (const std::optional<std::size_t> least = MinMessagesOption(options)) {
        import.sentMail.minMessages = *least;
    }
    import.sentMail.since = SinceOption(options).value_or("");
    return import;
}

}  // namespace

std::optional<std::size_t> MinMessagesOption(const Options& options) {
    if (!options.minMessages) {
        return std::nullopt;
    }
    const std::string& text = *options.minMessages;
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value == 0) {
        throw UsageError("--min-messages braucht eine ganze Zahl ab 1, nicht " + text);
    }
    return value;
}

std::optional<std::string> SinceOption(const Options& options) {
    if (!options.since) {
        return std::nullopt;
    }
    const std::string& date = *options.since;
    const bool shaped = date.size() == 10 && date[4] == '-' && date[7] == '-' &&
                        std::all_of(date.begin(), date.end(),
                                    [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
    if (!shaped) {
        throw UsageError("--since braucht ein Datum JJJJ-MM-TT, nicht " + date);
    }
    return date;
}

int Import(const Options& options, const core::ProgramFolderPlace& program, Reporter& report) {
    if (ImportsMailLogs(options)) {
        return ImportMailLogs(options, program, report);
    }
    const std::string& source =
        SingleOperand(options, "Keine Quelldatei angegeben", "Nur eine Quelldatei erlaubt");
    if (carddav::IsBookAddress(source)) {
        return ImportBook(options, program, report);
    }
    AllowOnly(options, {"--contacts", "--from", "--min-messages", "--since", "--lock-wait"});
    const core::ImportOptions import = ImportOptionsOf(options);
    const core::ScopedLockWait wait(LockWaitOption(options, report));
    const core::ImportResult result =
        core::ImportSource(source, ContactFolderOption(options, program), import);
    // Like the build's log: a nightly import under --quiet gives cron nothing to mail.
    report.Log(core::FormatMessage(core::messages::kFileCreated, result.destination), false);
    if (!result.summary.empty()) {
        report.Log(result.summary, true);
    }
    return kSuccess;
}

}  // namespace cli
