#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/sources/sent_mail.h"
#include "core/sources/source_kind.h"
#include "core/sources/source_reading.h"
#include "core/user_error.h"

namespace core {

/// How an import reads its source.
struct ImportOptions {
    std::optional<SourceKind> kind;  // by the source's content when not given
    SentMailOptions sentMail;        // for an mbox file or a Maildir folder
    std::string listName;            // the contact list's name; empty: the source's
    bool evenIfReceived = false;     // sent mail that looks like received mail is imported too
};

/// Sent mail that looks like received mail (SentMailReading::LooksReceived), refused before
/// anything is written: its senders' addresses, the user's own among them, would exempt their
/// domains. A front end may ask and import again with ImportOptions::evenIfReceived.
class LooksLikeReceivedMail : public UserError {
public:
    using UserError::UserError;
};

/// What an import wrote.
struct ImportResult {
    std::string destination;
    SourceKind kind = SourceKind::Plain;
    /// The kind read and what was found: "Gelesen als vCard: 412 Adressen aus 380 Karten, 6
    /// übersprungen: …", "Gelesen als Liste: 4 Zeilen, jede mit *@ davor".
    std::string summary;
};

/// The contact list an import makes of what a reader found: a heading comment that names the
/// source, its kind and the summary, then each address under the comment of its origin. A
/// reading without an address fails with "Keine Adresse in %s gefunden: reason" naming source.
struct ImportedList {
    std::string heading;
    std::string addressLines;
    std::size_t addresses = 0;
    std::string summary;  // "412 Adressen aus 380 Karten, 6 übersprungen: …"
};
/// leftOut, when given, ends the summary ("weggelassen: …").
ImportedList MakeImportedList(std::string_view source, std::string_view name, SourceKind kind,
                              const SourceReading& reading, std::size_t minMessages = 0,
                              std::string_view leftOut = {});

/// The origin of a recipient of sent mail: "5 Nachrichten an diese Adresse, zuletzt am
/// 2026-12-01", without the day when lastSent is empty.
std::string SentToOrigin(std::size_t messages, std::string_view lastSent);

/// "1 Adresse", "12 Adressen"; "1 Nachricht", "40 Nachrichten".
std::string CountedAddresses(std::size_t addresses);
std::string CountedMessages(std::size_t messages);

/// "3 ausgeschlossen": addresses the exclusion files kept out of an import.
std::string ExcludedCount(std::size_t excluded);

/// "6 übersprungen: note; note; …" of a reading's skipped values.
std::string SkippedSummary(const SourceReading& reading);

/// Imports sourcePath into contactFolder under options.listName (ContactListFileName) or else
/// the source's name (ImportDestination; a Maildir folder's name without its leading dot). A
/// folder is read as a Maildir of sent mail (one without cur and new fails, saying so), a file
/// by its content (DetectSourceKind). A file that is no text (NotTextReason) fails with "%s ist
/// keine Textdatei (…)" and writes nothing. A plain list of domains is imported as
/// ImportContactList does (a UTF-16 one decoded first), a contact list line by line as it is; an
/// address book or sent mail becomes a contact list of its addresses, one a line, each under a
/// comment that says where it came from (for sent mail: how many messages went to it and when
/// the last one was sent) and holds no "@". A source of these kinds that yields no address fails
/// with "Keine Adresse in %s gefunden: reason" and writes nothing.
ImportResult ImportSource(const std::string& sourcePath, const std::string& contactFolder,
                          const ImportOptions& options = {});

}  // namespace core
