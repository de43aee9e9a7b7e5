#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/sources/log_deliveries.h"

namespace core {

/// Reads Exim's main log line by line and counts the recipients of the mail the organisation
/// sent: a message that arrived ("<=") with A= (authenticated) or P=local, not from "<>", and
/// was delivered ("=>", "->") over an smtp transport to a host (H=) that is not loopback, to the
/// address it was sent to. Failures ("**"), deferrals ("==") and local deliveries are not.
/// Message ids of 16 and of 23 characters; at most a fixed number open at once.
class EximLogReader {
public:
    explicit EximLogReader(DeliveryCount& count) : count_(count) {}

    void ReadLine(std::string_view line, const MessagePlace& place);

private:
    struct Arrived {
        bool ours = false;
        bool counted = false;
        std::uint64_t generation = 0;
    };

    void Arrive(std::string_view id, std::string_view rest);
    void Deliver(std::string_view id, std::string_view rest, const LogStamp& stamp,
                 const MessagePlace& place);

    DeliveryCount& count_;
    std::unordered_map<std::string, Arrived> arrived_;
    std::deque<std::pair<std::string, std::uint64_t>> arrivedInOrder_;
    std::uint64_t generation_ = 0;
    std::string key_;
};

/// True for an Exim message id: "1tNabc-0001Xy-AB" (16 characters) or, from Exim 4.97 on,
/// "1tNabc-00000001Xy-ABCD" style ids of 23 characters.
bool IsEximMessageId(std::string_view text);

}  // namespace core
