/*
 * Runs the import of mail server logs into a contact list. The options are first checked and
 * gathered into one request, so a wrong call fails before any log is handed over. Preparing then
 * yields a result that is judged before anything is passed on for writing: an unchanged list ends
 * the run with success, too great a loss ends it with a refusal, and the rest is written and
 * reported.
 */
#include "cli/log_import_command.h"

#include <charconv>

#include "cli/cli.h"
#include "cli/import_command.h"
#include "cli/lock_wait.h"
#include "core/lists/list_name.h"
#include "core/lists/log_import.h"
#include "core/messages.h"
#include "core/user_error.h"

namespace cli {
namespace {

// A hundred years: more is a typing error.
constexpr int kMostExpiryDays = 36500;

int ExpireAfterOption(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "30d" leaves end before the "d" and is refused, as is 0; "30" gives 30.
    if (error != std::errc{} || end != text.data() + text.size() || value < 1 ||
        value > kMostExpiryDays) {
        throw UsageError("--expire-after erwartet Tage von 1 bis " +
                         std::to_string(kMostExpiryDays) + ", nicht »" + text + "«");
    }
    return value;
}

}  // namespace

bool ImportsMailLogs(const Options& options) {
    return options.from && core::MailLogKindNamed(*options.from).has_value();
}

int ImportMailLogs(const Options& options, const core::ProgramFolderPlace& program,
                   Reporter& report) {
    AllowOnly(options, {"--contacts", "--from", "--name", "--min-messages", "--since",
                        "--expire-after", "--force", "--lock-wait"});
    if (options.operands.empty()) {
        throw UsageError("Keine Protokolldatei angegeben");
    }
    core::LogImportRequest request;
    // Dereferenced unchecked: call this only after ImportsMailLogs returned true for the same
    // options.
    request.kind = *core::MailLogKindNamed(*options.from);
    request.files = options.operands;
    request.contactFolder = ContactFolderOption(options, program);
    if (options.name) {
        if (auto problem = core::ListNameProblem(*options.name)) {
            throw UsageError(std::move(*problem));
        }
        request.name = core::ContactListName(*options.name);
    }
    // Without the option the request keeps its own default.
    request.minMessages = MinMessagesOption(options).value_or(request.minMessages);
    request.since = SinceOption(options).value_or("");
    if (options.expireAfter) {
        request.expireAfterDays = ExpireAfterOption(*options.expireAfter);
    }
    // Lives to the end of the function, so that it spans both the preparing and the writing.
    const core::ScopedLockWait wait(LockWaitOption(options, report));
    const core::PreparedLogImport prepared = core::PrepareLogImport(request);
    if (prepared.unchanged) {
        report.Log(core::FormatMessage(core::messages::kFileUnchanged, prepared.destination),
                   false);
        report.Log(prepared.summary, true);
        return kSuccess;
    }
    // Comes after the unchanged case, so --force matters only for a list that would really change.
    if (prepared.losesTooMuch() && !options.force) {
        report.Error(core::WithFullStop(core::LogImportRefusal(prepared)));
        return kRefused;
    }
    core::WriteLogImport(prepared);
    report.Log(core::FormatMessage(core::messages::kFileCreated, prepared.destination), false);
    report.Log(prepared.summary, true);
    return kSuccess;
}

}  // namespace cli
