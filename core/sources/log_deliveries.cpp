/*
 * Turns the deliveries found in log lines into counts per recipient while tracking how far the
 * reading got. SawLine has to come before Delivered for the same line, because only SawLine moves
 * the new mark to which Delivered adds message ids. The mark of the earlier reading stays
 * unchanged and decides what is left out. Finish hands over the counts together with the new mark
 * and ends the object's use.
 */
#include "core/sources/log_deliveries.h"

#include <algorithm>

namespace core {
namespace {

// The ids kept with a mark: a second in which more messages left is rare and only risks
// counting a few of them twice.
constexpr std::size_t kMostMarkIds = 1000;

SentMailOptions TallyOptions(const MailLogOptions& options) {
    SentMailOptions tally;
    tally.minMessages = 1;  // the least count applies after merging with the list
    tally.since = options.since;
    return tally;
}

bool IsIdCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

DeliveryCount::DeliveryCount(const MailLogOptions& options)
    : tally_(TallyOptions(options)),
      before_(options.countedUpTo),
      now_(options.now != 0 ? options.now : std::time(nullptr)) {}

void DeliveryCount::SawLine(const LogStamp& stamp) {
    ++reading_.lines;
    if (stamp.micros > reading_.readUpTo.micros) {
        reading_.readUpTo.micros = stamp.micros;
        // The ids belong to the previous newest time, so they go when a newer one takes over.
        reading_.readUpTo.ids.clear();
    }
}

bool DeliveryCount::CountedBefore(std::string_view messageId, std::int64_t micros) const {
    // Only a tie needs the ids. The default mark holds the lowest possible time, so nothing is
    // older than it and a first reading counts everything.
    if (micros != before_.micros) {
        return micros < before_.micros;
    }
    return std::find(before_.ids.begin(), before_.ids.end(), messageId) != before_.ids.end();
}

bool DeliveryCount::Delivered(std::string_view messageId, std::string_view address,
                              const LogStamp& stamp, bool firstOfMessage,
                              const MessagePlace& place) {
    // The id is noted before the check below, even for a delivery then left out, so that a new
    // mark ending at the same time as the old one still names it.
    LogMark& mark = reading_.readUpTo;
    if (stamp.micros == mark.micros && mark.ids.size() < kMostMarkIds &&
        std::find(mark.ids.begin(), mark.ids.end(), messageId) == mark.ids.end()) {
        mark.ids.emplace_back(messageId);
    }
    if (CountedBefore(messageId, stamp.micros)) {
        return false;
    }
    tally_.AddDelivery(address, stamp.day, firstOfMessage, place);
    return true;
}

void DeliveryCount::SkipUnreadable(const MessagePlace& place) {
    tally_.Skip(SentSkip::UnreadableAddress, place);
}

MailLogReading DeliveryCount::Finish() && {
    reading_.mail = std::move(tally_).Finish();
    return std::move(reading_);
}

std::string_view LeadingQueueId(std::string_view text) {
    const std::size_t colon = text.find(": ");
    if (colon == std::string_view::npos || colon < 3 || colon > 24) {
        return {};
    }
    const std::string_view id = text.substr(0, colon);
    return std::all_of(id.begin(), id.end(), IsIdCharacter) ? id : std::string_view();
}

}  // namespace core
