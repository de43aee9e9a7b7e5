/*
 * Builds the lock wait settings of a command from --lock-wait; without the option the limit keeps
 * the default that core::LockWait brings along.
 */
#include "cli/lock_wait.h"

#include <charconv>

#include "core/messages.h"
#include "core/user_error.h"

namespace cli {
namespace {

// A day: a wait longer than that is a mistake, not a plan.
constexpr unsigned kLongestWaitSeconds = 86400;

std::chrono::seconds ParseSeconds(const std::string& text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "30s" stops at the "s", and "-1" or an empty text gives
    // an error.
    if (error != std::errc{} || end != text.data() + text.size() || value > kLongestWaitSeconds) {
        throw UsageError("--lock-wait erwartet Sekunden von 0 bis " +
                         std::to_string(kLongestWaitSeconds) + ", nicht »" + text + "«");
    }
    return std::chrono::seconds(value);
}

}  // namespace

core::LockWait LockWaitOption(const Options& options, Reporter& report) {
    core::LockWait wait;
    // Holds report by reference, so the returned wait must not outlive it.
    wait.onWaiting = [&report](const std::string& path) {
        report.Note(core::FormatMessage(core::messages::kWaitingForLock, path));
    };
    if (options.lockWait) {
        wait.limit = ParseSeconds(*options.lockWait);
    }
    return wait;
}

}  // namespace cli
