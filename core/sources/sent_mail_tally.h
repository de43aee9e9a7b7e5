#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/fast/hash_slots.h"
#include "core/sources/sent_mail.h"

namespace core {

/// Why a message or an address of a sent-mail folder is skipped.
enum class SentSkip {
    Deleted,            // deleted but not yet removed
    Draft,              // a draft, or queued and not yet sent
    Automatic,          // Auto-Submitted other than "no"
    NoDate,             // no readable Date while messages are chosen by day
    HeaderTooLarge,     // a header block beyond what is read
    UnreadableFile,     // a Maildir file that cannot be opened or read
    DomainLiteral,      // an address at an IP address
    UnreadableAddress,  // an address that cannot be read
};

/// What a Maildir file name's flags ("…:2,DST") say.
struct MaildirFlags {
    bool deleted = false;  // T
    bool draft = false;    // D
};

/// Where a message is, for a skip note: its Maildir file ("cur/NAME"), or else its number in
/// the mbox.
struct MessagePlace {
    std::string_view file;
    std::size_t number = 0;
};

/// Counts the recipients of the messages of one sent-mail folder, message by message, with
/// memory bounded by the distinct addresses.
class SentMailTally {
public:
    /// Fails with a German message when options.since is neither empty nor "YYYY-MM-DD".
    explicit SentMailTally(const SentMailOptions& options);

    /// Takes one message from its header block.
    void AddMessage(std::string_view headerBlock, const MaildirFlags& flags,
                    const MessagePlace& place);

    /// Takes one delivery a mail server logged: address (as the log wrote it, without angle
    /// brackets) got a message on day; firstOfMessage counts the message itself. Each delivery
    /// is one message for its address.
    void AddDelivery(std::string_view address, const std::string& day, bool firstOfMessage,
                     const MessagePlace& place);

    /// Counts a message or address skipped for reason.
    void Skip(SentSkip reason, const MessagePlace& place);

    /// The recipients sent to in at least minMessages counted messages, in the order first met.
    SentMailReading Finish() &&;

private:
    struct SkipCount {
        std::size_t count = 0;
        std::string first;
    };

    void AddRecipient(std::string address, const std::string& day, std::size_t message);
    void AddListed(std::string_view list, const std::string& day, std::size_t message,
                   const MessagePlace& place);
    /// Counts the message for the first address of its From field.
    void CountSender(std::string_view from);
    /// Notes a recipient of a message before since, to count those it leaves out.
    void NoteEarlierRecipient(std::string address);
    std::size_t IndexOf(std::string address);

    SentMailOptions options_;
    SentMailReading reading_;
    HashSlots indexByKey_;                // the addresses by their keys
    std::vector<std::string> keys_;       // per address, its key
    std::string key_;                     // the key of the address at hand
    std::vector<std::size_t> countedIn_;  // per address, the number of the last message counted
    std::size_t deliveries_ = 0;          // logged deliveries taken, each a message of its own
    std::array<SkipCount, 8> skips_;
    std::unordered_map<std::string, std::size_t> senders_;  // counted messages by sender
};

}  // namespace core
