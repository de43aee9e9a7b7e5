#pragma once

#include <cstddef>
#include <string>

#include "carddav/http_client.h"

namespace carddav {

struct BookImportRequest {
    std::string url;
    /// The contact list's name without ".kontakt"; empty: the book's, from its address.
    std::string name;
    std::string contactFolder;
    /// The netrc file with the login; empty: DefaultNetrcPath().
    std::string netrcPath;
    std::string caFile;
    Timeouts timeouts;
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
    std::size_t previousAddresses = 0;  // address lines of the list there now
    std::string summary;

    /// The guard of the whitelist, for a list: more than half of its addresses would go.
    bool losesTooMuch() const { return 2 * addresses < previousAddresses; }
};

/// Fetches the book at request.url (FetchAddressBook) with the login of FindCredentials, reads
/// its vCards as the file import does, and compares the contact list it gives with the one there.
/// A book without any address fails with "Keine Adresse in %s gefunden: ..."; every failure
/// throws a German message and changes no file.
PreparedBook PrepareBookImport(const BookImportRequest& request);

/// Writes a prepared list that is not unchanged, atomically.
void WriteBookImport(const PreparedBook& book);

/// "Kontaktliste ... nicht ersetzt: sie hätte N statt M Adressen, ..." for a refused book.
std::string BookRefusal(const PreparedBook& book);

}  // namespace carddav
