/*
 * Counts, for each distinct address, how many messages went to it, fed either by message headers
 * or by logged deliveries. AddMessage reads a header block, then skips the message, sets it aside
 * as too early, or passes its recipient lists to AddListed; AddDelivery joins at the same point
 * with a single address. From there AddRecipient finds the address through IndexOf and raises its
 * count. The entries of keys_, countedIn_ and reading_.addresses belong together by index, and
 * indexByKey_ holds those indexes. Finish comes last, since it filters the addresses and moves the
 * result out.
 */
#include "core/sources/sent_mail_tally.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "core/messages.h"
#include "core/sources/address_list.h"
#include "core/sources/header_fields.h"
#include "core/sources/mail_date.h"
#include "core/text/quoted_text.h"
#include "core/text/text_codec.h"
#include "core/user_error.h"

namespace core {
namespace {

// Finish indexes this with the number of a SentSkip, so the order must be that of the enum: NoDate
// is 3 and finds kNoDate. A new reason needs an entry here and a place in skips_.
constexpr std::array<const char*, 8> kSkipPatterns = {
    messages::sent::kDeleted,        messages::sent::kDraft,
    messages::sent::kAutomatic,      messages::sent::kNoDate,
    messages::sent::kHeaderTooLarge, messages::sent::kUnreadableFile,
    messages::sent::kDomainLiteral,  messages::sent::kUnreadableAddress};

constexpr std::array<std::string_view, 6> kRecipientFields = {
    "To", "Cc", "Bcc", "Resent-To", "Resent-Cc", "Resent-Bcc"};

// Thunderbird's X-Mozilla-Status flags (hexadecimal).
constexpr unsigned long kMozillaExpunged = 0x0008;
constexpr unsigned long kMozillaQueued = 0x0800;

std::string_view Trimmed(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    // Text of blanks only must leave here, as substr would throw on a start of npos.
    if (begin == std::string_view::npos) {
        return {};
    }
    return text.substr(begin, text.find_last_not_of(" \t") + 1 - begin);
}

bool IsNo(std::string_view autoSubmitted) {
    // The keyword ends before a parameter or a comment, so "No; x=1" and "no (x)" both count as
    // no. An empty value does not.
    const std::string_view keyword =
        Trimmed(autoSubmitted.substr(0, autoSubmitted.find_first_of(";(")));
    // Setting bit 0x20 lowers an ASCII letter: 'N' is 0x4E and becomes 0x6E, 'n'.
    return keyword.size() == 2 && (keyword[0] | 0x20) == 'n' && (keyword[1] | 0x20) == 'o';
}

// The address with its domain lowercased, into key (a reused buffer), so that addresses differing
// only there are one.
void MakeAddressKey(std::string_view address, std::string& key) {
    const std::size_t at = address.rfind('@');
    key.assign(address.substr(0, at + 1));
    const std::string_view domain = address.substr(at + 1);
    if (IsAscii(domain)) {
        for (const char c : domain) {
            key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
    } else {
        key += EncodeUtf8(DecodedWithCase(domain, CaseMapping::Lowercase));
    }
}

// What the header block says of one message.
struct MessageHeader {
    // One entry per recipient field, still unparsed.
    std::vector<std::string> recipientLists;
    std::string sender;  // the From field's value
    // Stays empty when no Date field gives a day.
    std::string day;
    bool expunged = false;
    bool draft = false;
    bool automatic = false;
};

MessageHeader ReadHeader(std::string_view block) {
    MessageHeader header;
    ForEachHeaderField(block, [&header](std::string_view name, std::string_view value) {
        if (std::any_of(kRecipientFields.begin(), kRecipientFields.end(),
                        [name](std::string_view wanted) { return IsFieldName(name, wanted); })) {
            header.recipientLists.emplace_back(value);
        } else if (IsFieldName(name, "From")) {
            // The first From that is not empty wins; later ones are ignored.
            if (header.sender.empty()) {
                header.sender.assign(value);
            }
        } else if (IsFieldName(name, "Date")) {
            // An unreadable Date leaves day empty, so a later Date field may still fill it.
            if (header.day.empty()) {
                header.day = MailDay(value).value_or("");
            }
        } else if (IsFieldName(name, "Auto-Submitted")) {
            // These marks only ever turn on: a later "no" does not undo an earlier automatic
            // value.
            header.automatic = header.automatic || !IsNo(value);
        } else if (IsFieldName(name, "X-Mozilla-Status")) {
            // strtoul needs a terminated string, hence the copy. "0801" has bit 0x0800 set and
            // makes a draft; text that is not hexadecimal reads as 0 and sets nothing.
            const std::string flags(Trimmed(value));
            const unsigned long status = std::strtoul(flags.c_str(), nullptr, 16);
            header.expunged = header.expunged || (status & kMozillaExpunged) != 0;
            header.draft = header.draft || (status & kMozillaQueued) != 0;
        } else if (IsFieldName(name, "X-Mozilla-Draft-Info")) {
            header.draft = true;
        }
    });
    return header;
}

}  // namespace

SentMailTally::SentMailTally(const SentMailOptions& options) : options_(options) {
    // Days are later compared as text, which matches their order in time only in the fixed
    // "YYYY-MM-DD" form.
    if (!options_.since.empty() && !IsIsoDay(options_.since)) {
        throw UserError(
            FormatMessage(messages::sent::kInvalidSince, QuotedExcerpt(options_.since)));
    }
}

void SentMailTally::Skip(SentSkip reason, const MessagePlace& place) {
    SkipCount& skip = skips_[static_cast<std::size_t>(reason)];
    // Only the first place met for a reason is kept, so notes take no more memory as skips repeat.
    if (skip.count++ == 0) {
        skip.first = place.file.empty() ? FormatMessage(messages::sent::kMessageNumber,
                                                        std::to_string(place.number))
                                        : std::string(place.file);
    }
    ++reading_.skipped;
}

void SentMailTally::AddMessage(std::string_view headerBlock, const MaildirFlags& flags,
                               const MessagePlace& place) {
    const MessageHeader header = ReadHeader(headerBlock);
    // The first reason that applies is the only one counted: an expunged draft is Deleted, not
    // Draft as well.
    if (flags.deleted || header.expunged) {
        return Skip(SentSkip::Deleted, place);
    }
    if (flags.draft || header.draft) {
        return Skip(SentSkip::Draft, place);
    }
    if (header.automatic) {
        return Skip(SentSkip::Automatic, place);
    }
    // Without since a date is not needed, and an undated message is counted with an empty day.
    if (!options_.since.empty()) {
        if (header.day.empty()) {
            return Skip(SentSkip::NoDate, place);
        }
        // The day of since itself still counts. An earlier message is neither counted nor skipped;
        // its readable addresses are only entered, so that Finish can tell how many were written
        // to before since and not after.
        if (header.day < options_.since) {
            for (const std::string& list : header.recipientLists) {
                for (ListedMailbox& mailbox : ParseAddressList(list, DisplayNames::Skip)) {
                    if (mailbox.problem == AddressProblem::None) {
                        NoteEarlierRecipient(std::move(mailbox.address));
                    }
                }
            }
            return;
        }
    }
    // Raised before the lists are read, so the message number is at least 1; 0 in countedIn_ means
    // not counted yet.
    ++reading_.messages;
    CountSender(header.sender);
    for (const std::string& list : header.recipientLists) {
        AddListed(list, header.day, reading_.messages, place);
    }
}

void SentMailTally::AddDelivery(std::string_view address, const std::string& day,
                                bool firstOfMessage, const MessagePlace& place) {
    // An empty day sorts before any since and is left out too, without a skip note.
    if (!options_.since.empty() && day < options_.since) {
        return;
    }
    if (firstOfMessage) {
        ++reading_.messages;
    }
    // A fresh number each time lets two deliveries to one address count as two. AddMessage numbers
    // from another counter, so keeping to one of the two methods per tally keeps the numbers
    // distinct.
    AddListed(address, day, ++deliveries_, place);
}

void SentMailTally::AddListed(std::string_view list, const std::string& day, std::size_t message,
                              const MessagePlace& place) {
    // A bad address costs only itself; the others in the list are still counted.
    for (ListedMailbox& mailbox : ParseAddressList(list, DisplayNames::Skip)) {
        switch (mailbox.problem) {
            case AddressProblem::None:
                AddRecipient(std::move(mailbox.address), day, message);
                break;
            case AddressProblem::DomainLiteral:
                Skip(SentSkip::DomainLiteral, place);
                break;
            case AddressProblem::Unreadable:
                Skip(SentSkip::UnreadableAddress, place);
                break;
        }
    }
}

std::size_t SentMailTally::IndexOf(std::string address) {
    MakeAddressKey(address, key_);
    // Room is made before the search, because the slot found is the one taken below.
    indexByKey_.Reserve(keys_.size() + 1);
    const std::uint32_t hash = HashSlots::HashOf(key_);
    // The full keys are compared, so addresses that merely share a hash stay apart.
    const HashSlots::Probe probe =
        indexByKey_.Find(hash, [this](std::uint32_t number) { return keys_[number] == key_; });
    std::size_t index = probe.number;
    if (!probe.found) {
        index = keys_.size();
        // The new index is the size of keys_ before the push, and all three vectors grow by one
        // together. The address keeps its first spelling; later variants only find it.
        indexByKey_.Take(probe.slot, hash, index);
        keys_.push_back(key_);
        reading_.addresses.push_back(SentAddress{std::move(address), 0, {}});
        countedIn_.push_back(0);
    }
    return index;
}

// Kept with no message counted: left out at the end, where it counts as one since left out.
void SentMailTally::NoteEarlierRecipient(std::string address) { IndexOf(std::move(address)); }

void SentMailTally::AddRecipient(std::string address, const std::string& day,
                                 std::size_t message) {
    const std::size_t index = IndexOf(std::move(address));
    // With Ann in both To and Cc of message 7, the second finds 7 here. Remembering one number is
    // enough because a message's lists are finished before the next message starts.
    if (countedIn_[index] == message) {
        return;  // named twice in one message: one message still
    }
    countedIn_[index] = message;
    SentAddress& recipient = reading_.addresses[index];
    ++recipient.messages;
    // The greatest day is kept, so messages may come in any order, and an empty day never replaces
    // a real one.
    recipient.lastSent = std::max(recipient.lastSent, day);
}

void SentMailTally::CountSender(std::string_view from) {
    std::vector<ListedMailbox> mailboxes = ParseAddressList(from, DisplayNames::Skip);
    // The message stays counted without a sender, and no skip is noted.
    if (mailboxes.empty() || mailboxes.front().problem != AddressProblem::None) {
        return;
    }
    std::string key;
    MakeAddressKey(mailboxes.front().address, key);
    ++senders_[std::move(key)];
    ++reading_.messagesWithSender;
}

SentMailReading SentMailTally::Finish() && {
    std::vector<std::size_t> counts;
    counts.reserve(senders_.size());
    for (const auto& [sender, count] : senders_) {
        counts.push_back(count);
    }
    // partial_sort must not be given a middle past the end, as would happen with fewer senders
    // than kUsualSenders.
    const std::size_t usual = std::min(kUsualSenders, counts.size());
    std::partial_sort(counts.begin(), counts.begin() + static_cast<std::ptrdiff_t>(usual),
                      counts.end(), std::greater<>());
    std::size_t fromUsual = 0;
    for (std::size_t i = 0; i < usual; ++i) {
        fromUsual += counts[i];
    }
    // Counts of 50, 30 and 5 with two usual senders leave 85 - 80 = 5.
    reading_.fromOtherSenders = reading_.messagesWithSender - fromUsual;
    // At least 1, so that addresses noted only from before since drop out even when minMessages is
    // 0.
    const std::size_t least = std::max<std::size_t>(options_.minMessages, 1);
    // The test also counts what it removes. Afterwards positions in reading_.addresses no longer
    // match keys_ or indexByKey_, so no message can be added.
    std::erase_if(reading_.addresses, [this, least](const SentAddress& address) {
        if (address.messages == 0) {
            ++reading_.onlyBeforeSince;
        } else if (address.messages < least) {
            ++reading_.tooFewMessages;
        }
        return address.messages < least;
    });
    for (std::size_t i = 0; i < skips_.size(); ++i) {
        if (skips_[i].count > 0) {
            reading_.skipNotes.push_back(FormatMessage(
                kSkipPatterns[i], {std::to_string(skips_[i].count), skips_[i].first}));
        }
    }
    // A member is not moved implicitly on return; without std::move the whole reading would be
    // copied.
    return std::move(reading_);
}

}  // namespace core
