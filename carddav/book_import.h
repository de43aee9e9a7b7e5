#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "carddav/credentials.h"
#include "carddav/deadline.h"
#include "core/whitelist/whitelist_run.h"

namespace carddav {

struct BookImportRequest {
    std::string url;
    /// The contact list's name without ".kontakt"; empty: the book's, from its address.
    std::string name;
    std::string contactFolder;
    /// The netrc file with the login, which must exist; empty: DefaultNetrcPath() if there.
    std::string netrcPath;
    /// A login typed into the window for this fetch only, used instead of FindLogin's.
    std::optional<Credentials> login;
    std::string caFile;
    Timeouts timeouts;
    /// The whitelist guard's share: a list that would lose more of its entries is refused.
    double maxLossPercent = core::kDefaultMaxLossPercent;
};

/// An address book fetched and made into a contact list, not yet written. Fetching and reading
/// need no window, so a window runs this on a thread of its own and asks and writes on its own.
struct PreparedBook {
    std::string destination;
    /// Nothing to write: the server says the book has the ETag the list was made from, or the
    /// list already holds these addresses with these origins (its heading aside).
    bool unchanged = false;
    std::string bytes;
    std::size_t addresses = 0;
    std::string summary;
    /// Why the whitelist guard keeps the list there now (its entry lines, read by the rules
    /// of every list, against the new ones); empty when the new list may replace it.
    std::string lossReason;

    bool losesTooMuch() const { return !lossReason.empty(); }
};

/// Fetches the book at request.url (FetchAddressBook) with request.login or that of FindLogin,
/// reads its vCards as the file import does, and compares the contact list it gives with the
/// one there, all within request.timeouts.total. A book without any address fails with "Keine
/// Adresse in %s gefunden: ..."; a refused login throws LoginRefused; every failure throws a
/// German message and changes no file.
PreparedBook PrepareBookImport(const BookImportRequest& request);

/// Writes a prepared list that is not unchanged, atomically.
void WriteBookImport(const PreparedBook& book);

/// "Kontaktliste ... nicht ersetzt: sie hätte N statt M Einträge, ..." for a refused book.
std::string BookRefusal(const PreparedBook& book);

}  // namespace carddav
