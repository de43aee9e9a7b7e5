#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/sources/log_time.h"
#include "core/sources/sent_mail.h"
#include "core/sources/sent_mail_tally.h"

namespace core {

/// How far the logs were read: the time of the newest line, and the message ids delivered at
/// exactly that time (a later log that starts within that second holds them again). A list
/// keeps it, so that reading overlapping logs counts each delivery once.
struct LogMark {
    std::int64_t micros = std::numeric_limits<std::int64_t>::min();
    std::vector<std::string> ids;

    bool empty() const { return micros == std::numeric_limits<std::int64_t>::min(); }
};

/// How a mail server's logs are read.
struct MailLogOptions {
    /// "YYYY-MM-DD", or empty for all: deliveries before that day are left out.
    std::string since;
    /// Deliveries up to this mark were counted before and are not again.
    LogMark countedUpTo;
    /// The clock that decides the year of a BSD syslog time; 0: the machine's.
    std::time_t now = 0;
};

/// What the logs gave: each recipient of counted deliveries (no least count applied), the
/// newest line read, and how many lines of the kind were read.
struct MailLogReading {
    SentMailReading mail;
    LogMark readUpTo;
    std::size_t lines = 0;
};

/// Counts the deliveries the log readers find, each once: a delivery at or before the mark of
/// an earlier reading is left out.
class DeliveryCount {
public:
    /// Fails with a German message when options.since is neither empty nor "YYYY-MM-DD".
    explicit DeliveryCount(const MailLogOptions& options);

    /// A line of the log was read at stamp.
    void SawLine(const LogStamp& stamp);
    /// messageId was delivered to address (as logged, angle brackets taken off) at stamp;
    /// firstOfMessage when no other delivery of that message was counted. True when counted.
    bool Delivered(std::string_view messageId, std::string_view address, const LogStamp& stamp,
                   bool firstOfMessage, const MessagePlace& place);
    /// Counts a value that looked like an address but cannot be read.
    void SkipUnreadable(const MessagePlace& place);

    std::time_t Now() const { return now_; }

    MailLogReading Finish() &&;

private:
    bool CountedBefore(std::string_view messageId, std::int64_t micros) const;

    SentMailTally tally_;
    LogMark before_;
    MailLogReading reading_;
    std::time_t now_;
};

/// The message id at the start of text up to ": " (Postfix's queue id); empty when there is none.
std::string_view LeadingQueueId(std::string_view text);

}  // namespace core
