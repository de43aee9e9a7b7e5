/*
 * Sends an import down one of three paths: mail logs, a CardDAV address, or any other source,
 * which is imported here. The order of the tests matters, since each path accepts its own set of
 * options and checks them itself. Wrong option values are thrown as UsageError, which Run turns
 * into exit 2.
 */
#include "cli/import_command.h"

#include <algorithm>
#include <charconv>

#include "carddav/book_address.h"
#include "cli/book_import_command.h"
#include "cli/cli.h"
#include "cli/lock_wait.h"
#include "cli/log_import_command.h"
#include "core/lists/list_name.h"
#include "core/lists/source_import.h"
#include "core/messages.h"
#include "core/sources/mail_date.h"
#include "core/user_error.h"

namespace cli {
namespace {

// Without --from the kind stays unset, and without --since the date is the empty string. An
// unknown kind throws before the other options are looked at.
core::ImportOptions ImportOptionsOf(const Options& options) {
    core::ImportOptions import;
    if (options.from) {
        import.kind = core::SourceKindNamed(*options.from);
        if (!import.kind) {
            // The same nine words stand in the message below; a new kind has to be added to both
            // as well as to SourceKindNamed.
            constexpr std::string_view kKinds[] = {"vcard",       "csv",      "ldif",
                                                   "mbox",        "maildir",  "plain",
                                                   "postfix-log", "exim-log", "journal"};
            throw UnknownWord("Unbekannte Quellart " + *options.from +
                                  " (vcard, csv, ldif, mbox, maildir, plain, postfix-log, "
                                  "exim-log oder journal)",
                              *options.from, kKinds);
        }
    }
    // The default of minMessages stays in force unless the option was given.
    if (const std::optional<std::size_t> least = MinMessagesOption(options)) {
        import.sentMail.minMessages = *least;
    }
    import.sentMail.since = SinceOption(options).value_or("");
    return import;
}

// --name as the list's name without ".kontakt"; a name that would leave the contact folder is a
// wrong call.
std::optional<std::string> ListNameOption(const Options& options) {
    if (!options.name) {
        return std::nullopt;
    }
    // The name is converted only after this check has found no problem with it.
    if (auto problem = core::ListNameProblem(*options.name)) {
        throw UsageError(std::move(*problem));
    }
    return core::ContactListName(*options.name);
}

}  // namespace

std::optional<std::size_t> MinMessagesOption(const Options& options) {
    if (!options.minMessages) {
        return std::nullopt;
    }
    const std::string& text = *options.minMessages;
    std::size_t value = 0;
    // Parsing into an unsigned type refuses "-1" at the minus sign, and a number too large for it
    // sets error. "12x" stops at the "x", so end is not the end of the text; "0" parses and is
    // refused by value.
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
    // A German 18.12.2026 or a day that does not exist is a wrong call, not a failed import.
    if (!core::IsIsoDay(date)) {
        throw UsageError("--since braucht ein gültiges Datum JJJJ-MM-TT, nicht " + date);
    }
    return date;
}

int Import(const Options& options, const core::ProgramFolderPlace& program, Reporter& report) {
    // Has to come first: the single source demanded below is not asked of a log import here.
    if (ImportsMailLogs(options)) {
        return ImportMailLogs(options, program, report);
    }
    const std::string& source =
        SingleOperand(options, "Keine Quelldatei angegeben", "Nur eine Quelldatei erlaubt");
    const std::optional<std::string> listName = ListNameOption(options);
    if (carddav::IsBookAddress(source)) {
        // A copy, because options is const and ImportBook reads the name from its options. It gets
        // the checked name without ".kontakt", or none.
        Options book = options;
        book.name = listName;
        return ImportBook(book, program, report);
    }
    // Checked only after the address path has been left: --netrc, --cacert, --timeout and
    // --max-loss are valid there but would be refused here.
    AllowOnly(options, {"--contacts", "--from", "--min-messages", "--since", "--lock-wait",
                        "--name", "--force"});
    core::ImportOptions import = ImportOptionsOf(options);
    import.listName = listName.value_or("");
    import.evenIfReceived = options.force;
    // Has to exist before ImportSource starts and stays in force until the function ends.
    const core::ScopedLockWait wait(LockWaitOption(options, report));
    core::ImportResult result;
    try {
        // Only the refusal of received mail is handled here; other errors pass on to Run.
        result = core::ImportSource(source, ContactFolderOption(options, program), import);
    } catch (const core::LooksLikeReceivedMail& refused) {
        report.Error(core::WithFullStop(refused.what()) +
                     " Nichts geschrieben; mit --force wird sie trotzdem importiert.");
        return kFailure;
    }
    // Like the build's log: a nightly import under --quiet gives cron nothing to mail.
    report.Log(core::FormatMessage(core::messages::kFileCreated, result.destination), false);
    if (!result.summary.empty()) {
        report.Log(result.summary, true);
    }
    return kSuccess;
}

}  // namespace cli
