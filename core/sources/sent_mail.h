#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace core {

/// The senders a sent-mail folder may have without looking like received mail.
inline constexpr std::size_t kUsualSenders = 3;

/// Which recipients of a sent-mail folder count.
struct SentMailOptions {
    /// An address sent to in fewer messages is left out: one-off recipients are no known
    /// correspondents. 0 counts as 1.
    std::size_t minMessages = 2;
    /// "YYYY-MM-DD", or empty for all: messages dated before that day are left out.
    std::string since;
};

/// One recipient: the address as first spelled (the domain compared without case), how many
/// counted messages went to it and the day of the last one ("YYYY-MM-DD", the day the sender's
/// clock showed; empty when no such message had a readable date). A quoted local part stays
/// quoted and may hold "@" ("\"anna@home\"@x.example"): the domain is after the last "@".
struct SentAddress {
    std::string address;
    std::size_t messages = 0;
    std::string lastSent;
};

/// What a sent-mail folder gave: the recipients that pass the options, in the order they were
/// first met; the counted messages (not skipped, and on or after since); and how many messages
/// and addresses were skipped that looked like a recipient (deleted, draft or queued,
/// automatic, no readable date while since is set, header block beyond 8 MB, unreadable
/// Maildir file; domain literal, address that cannot be read), with one German note per reason
/// ("gelöscht, aber nicht entfernt: 3 (zuerst Nachricht 17)", naming the first message by its
/// number in an mbox or its file in a Maildir).
struct SentMailReading {
    std::vector<SentAddress> addresses;
    std::size_t messages = 0;
    /// Recipients left out: sent to in fewer than minMessages counted messages, or only in
    /// messages before since.
    std::size_t tooFewMessages = 0;
    std::size_t onlyBeforeSince = 0;
    /// Counted messages with a readable sender, and those of them not sent by the
    /// kUsualSenders most frequent senders.
    std::size_t messagesWithSender = 0;
    std::size_t fromOtherSenders = 0;

    /// Sent mail has one sender or a few (the mailbox's owner, an alias); received mail has
    /// many: most of its messages come from others than its most frequent senders.
    bool LooksReceived() const { return fromOtherSenders * 2 > messagesWithSender; }
    std::size_t skipped = 0;
    std::vector<std::string> skipNotes;
};

/// True when head (the first bytes of a file) starts like an mbox: a "From " line that carries a
/// time of day or is followed by a header field (a head of one line: "From " alone).
bool LooksLikeMbox(std::string_view head);

/// Reads the recipients of every message of an mbox file (mboxo or mboxrd), headers only:
/// bodies are streamed past, never held. A message starts at a "From " line after an empty line
/// (or the file's start) that carries a time of day. An empty file is an empty folder. A file
/// that cannot be read or does not start with "From ", or a since that is not "YYYY-MM-DD",
/// fails with core::UserError and a German message.
SentMailReading ReadSentMbox(const std::string& path, const SentMailOptions& options);

/// Reads the recipients of every message of a Maildir folder (its cur/ and new/, hidden files
/// left out, in name order), reading only each file's header block; the flags T (deleted) and
/// D (draft) after ":2," skip a file; links and other files that are not regular are skipped
/// and counted, never followed. A folder that is not a Maildir or cannot be read, or a since that
/// is not "YYYY-MM-DD", fails with core::UserError and a German message.
SentMailReading ReadSentMaildir(const std::string& folder, const SentMailOptions& options);

}  // namespace core
