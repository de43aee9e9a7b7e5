/*
 * Turns the options of an import from a CardDAV address into a request, prepares the list from it,
 * and writes the list only if it has changed and its loss is acceptable or forced. Preparing and
 * writing are two calls, and both checks stand between them, so a refusal ends before the write.
 */
#include "cli/book_import_command.h"

#include <charconv>

#include "carddav/book_import.h"
#include "cli/cli.h"
#include "cli/lock_wait.h"
#include "cli/max_loss_option.h"
#include "core/messages.h"
#include "core/user_error.h"

namespace cli {
namespace {

// An hour: a fetch that takes longer is a server that does not answer.
constexpr long kLongestTimeout = 3600;

// The number has to fill the whole text: "30s" yields 30 but leaves end at the "s" and is refused.
// Empty text fails in from_chars, "-5" fails the lower bound, and 3600 is the last value accepted.
long TimeoutOption(const std::string& text) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < 1 ||
        value > kLongestTimeout) {
        throw UsageError("--timeout erwartet Sekunden von 1 bis " +
                         std::to_string(kLongestTimeout) + ", nicht »" + text + "«");
    }
    return value;
}

}  // namespace

int ImportBook(const Options& options, const core::ProgramFolderPlace& program, Reporter& report) {
    AllowOnly(options, {"--contacts", "--name", "--netrc", "--cacert", "--timeout", "--force",
                        "--max-loss", "--lock-wait"});
    carddav::BookImportRequest request;
    // front() needs an operand; Import has already asked for the single one before it calls here.
    request.url = options.operands.front();
    request.contactFolder = ContactFolderOption(options, program);
    request.name = options.name.value_or("");
    request.netrcPath = options.netrc.value_or("");
    request.caFile = options.caCert.value_or("");
    if (options.timeout) {
        request.timeouts.total = TimeoutOption(*options.timeout);
    }
    if (options.maxLoss) {
        request.maxLossPercent = ParseMaxLoss(*options.maxLoss);
    }
    // Lives until the function returns, so it covers the preparing as well as the write.
    const core::ScopedLockWait wait(LockWaitOption(options, report));
    const carddav::PreparedBook book = carddav::PrepareBookImport(request);
    if (book.unchanged) {
        report.Log(core::FormatMessage(core::messages::kFileUnchanged, book.destination), false);
        return kSuccess;
    }
    // Comes after the test for an unchanged book, so --force overrides the refusal but does not
    // cause an identical list to be written again.
    if (book.losesTooMuch() && !options.force) {
        report.Error(core::WithFullStop(carddav::BookRefusal(book)));
        return kRefused;
    }
    carddav::WriteBookImport(book);
    report.Log(core::FormatMessage(core::messages::kFileCreated, book.destination), false);
    report.Log(book.summary, true);
    return kSuccess;
}

}  // namespace cli
