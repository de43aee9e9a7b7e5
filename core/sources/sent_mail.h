#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace core {

/// Which recipients of a sent-mail folder count.
struct SentMailOptions {
    /// An address sent to in fewer messages is left out: one-off recipients are no known
    /// correspondents.
    std::size_t minMessages = 2;
    /// "YYYY-MM-DD", or empty for all: messages dated before that day are left out.
    std::string since;
};

/// One recipient: the address as first spelled (the domain compared without case), how many
/// counted messages went to it and the day of the last one ("YYYY-MM-DD", empty when no such
/// message had a readable date).
struct SentAddress {
    std::string address;
    std::size_t messages = 0;
    std::string lastSent;
};

/// What a sent-mail folder gave: the recipients that pass the options, in the order they were
/// first met; the counted messages; and the messages or addresses skipped that looked like a
/// recipient (deleted, draft, automatic, unreadable date with since, domain literal, address
/// that cannot be read), each with a short German note.
struct SentMailReading {
    std::vector<SentAddress> addresses;
    std::size_t messages = 0;
    std::size_t skipped = 0;
    std::vector<std::string> skipNotes;
};

/// True when head (the first bytes of a file) starts like an mbox: a "From " separator line.
bool LooksLikeMbox(std::string_view head);

/// Reads the recipients of every message of an mbox file (mboxo or mboxrd), headers only:
/// bodies are streamed past, never held. A file that cannot be read, or a since that is not
/// "YYYY-MM-DD", fails with core::UserError and a German message.
SentMailReading ReadSentMbox(const std::string& path, const SentMailOptions& options);

/// Reads the recipients of every message of a Maildir folder (its cur/ and new/), reading only
/// each file's header block. A folder that is not a Maildir or cannot be read, or a since that
/// is not "YYYY-MM-DD", fails with core::UserError and a German message.
SentMailReading ReadSentMaildir(const std::string& folder, const SentMailOptions& options);

}  // namespace core
