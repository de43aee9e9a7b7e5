#pragma once

#include <optional>
#include <string>

#include "carddav/credentials.h"
#include "carddav/http_client.h"

namespace carddav {

struct BookFetchRequest {
    std::string url;  // checked with ParseBookAddress
    std::optional<Credentials> credentials;
    std::string caFile;
    Timeouts timeouts;
    /// The ETag the book had when it was fetched last; the server may then answer "unchanged".
    std::string knownEtag;
};

struct FetchedBook {
    bool unchanged = false;  // the server says the book still has knownEtag
    std::string vcards;      // every card of the book, one after another
    std::string etag;        // of the whole book, where the server gives one
};

/// Fetches a whole address book: a GET on the collection (as Radicale answers it), else a GET
/// with "?export" (as sabre/dav servers answer it), else the CardDAV addressbook-query REPORT
/// (RFC 6352). Redirects are followed to the same scheme, host and port only, at most five.
/// An answer that holds no vCard collection, an HTTP error and a refused login throw German
/// messages that name the address and never the login.
FetchedBook FetchAddressBook(const BookFetchRequest& request);

/// True when text, past a byte-order mark and blank lines, begins a vCard.
bool LooksLikeVCards(std::string_view text);

}  // namespace carddav
