/*
 * Holds an import to one fixed end time, computed once from the steady clock, which changes to the
 * system time do not move. The checks and the limits given to curl are derived from what is left
 * until then.
 */
#include "carddav/deadline.h"

#include <algorithm>

#include "carddav/messages.h"
#include "core/user_error.h"

namespace carddav {

Deadline::Deadline(Timeouts timeouts)
    : timeouts_(timeouts),
      end_(std::chrono::steady_clock::now() + std::chrono::seconds(timeouts.total)) {}

long Deadline::LeftMilliseconds() const {
    // Rounded up, so 0.3 ms left counts as 1 and 0 really means the time is up.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
    return std::max<long>(0, static_cast<long>(left.count()));
}

long Deadline::ConnectMilliseconds() const {
    // With a 15 s connect limit this gives 15000, but 4000 when only 4 s remain.
    return std::min(LeftMilliseconds(), timeouts_.connect * 1000);
}

void Deadline::CheckFetching(const std::string& url) const {
    if (LeftMilliseconds() == 0) {
        throw core::UserError(core::FormatMessage(messages::kTimedOutFetching,
                                                  {url, std::to_string(timeouts_.total)}));
    }
}

void Deadline::CheckReading(const std::string& url) const {
    if (LeftMilliseconds() == 0) {
        throw core::UserError(core::FormatMessage(messages::kTimedOutReading,
                                                  {url, std::to_string(timeouts_.total)}));
    }
}

}  // namespace carddav
