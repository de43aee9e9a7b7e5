#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/sources/log_deliveries.h"

namespace core {

/// Reads Postfix's log, line by line, and counts the recipients of the mail the organisation
/// sent: a message submitted by an authenticated client (sasl_username on its smtpd line) or
/// locally (pickup), not a null sender's, that postfix/smtp delivered with status=sent to a relay
/// that is not loopback, without orig_to. A content filter's hop (sent to loopback, "queued as
/// NEWID") hands the origin on to the new queue id. A queue id starts afresh after "removed".
/// Memory is bounded: at most a fixed number of queue ids are open at once, the oldest dropped.
class PostfixLogReader {
public:
    explicit PostfixLogReader(DeliveryCount& count) : count_(count) {}

    /// One line of a syslog file: an RFC 3339 or BSD time, the host, "program[pid]: message".
    /// Lines of other programs, and lines that are none of these, are passed over.
    void ReadSyslogLine(std::string_view line, const MessagePlace& place);

    /// One message of a Postfix program (its syslog name, such as "postfix/smtp") at stamp.
    void ReadMessage(std::string_view program, std::string_view message, const LogStamp& stamp,
                     const MessagePlace& place);

private:
    enum class Origin : std::uint8_t { Unknown, Ours, Foreign };
    struct Queued {
        Origin origin = Origin::Unknown;
        bool nullSender = false;
        bool counted = false;
        std::uint64_t generation = 0;
    };

    Queued& Open(std::string_view id);
    void Close(std::string_view id);
    void ReadDelivery(std::string_view id, std::string_view fields, const LogStamp& stamp,
                      const MessagePlace& place);

    DeliveryCount& count_;
    std::unordered_map<std::string, Queued> queued_;
    std::deque<std::pair<std::string, std::uint64_t>> openedInOrder_;
    std::uint64_t generation_ = 0;
    std::string key_;
};

/// The value of "name=" in Postfix's comma-separated fields ("to=<a@b>, relay=x[1.2.3.4]:25,
/// ..."), without the angle brackets of an address; empty when the field is not there.
std::string_view PostfixField(std::string_view fields, std::string_view name);

/// True when a relay ("host[address]:port") is this machine's loopback.
bool IsLoopbackRelay(std::string_view relay);

}  // namespace core
