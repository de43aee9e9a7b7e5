#pragma once

#include <string>

#include "carddav/credentials.h"
#include "carddav/http_client.h"
#include "core/user_error.h"

namespace carddav {

struct BookFetchRequest {
    std::string url;  // checked with ParseBookAddress
    Login login;
    std::string caFile;
    Deadline deadline;
    /// The ETag the book had when it was fetched last; the server may then answer "unchanged".
    std::string knownEtag;
};

struct FetchedBook {
    bool unchanged = false;  // the server says the book still has knownEtag
    std::string vcards;      // every card of the book, one after another
    std::string etag;        // of the whole book, where the server gives one
};

/// The server wants a login and has not taken the one given (or there was none): a window may
/// ask for one and try again.
class LoginRefused : public core::UserError {
public:
    using core::UserError::UserError;
};

/// Fetches a whole address book: a GET on the collection (as Radicale answers it), else a GET
/// with "?export" (as sabre/dav servers answer it), else the CardDAV addressbook-query REPORT
/// (RFC 6352). Redirects are followed to the same scheme, host and port only, at most five,
/// with a login as without one. An address that is no address book (HTTP 403, or an answer
/// without cards) is named so, with the address books below it where the server lists them. A
/// refused login throws LoginRefused, naming the user and where the login came from; every
/// other failure throws a German message. Addresses are named without a user part, and no
/// message holds a password.
FetchedBook FetchAddressBook(const BookFetchRequest& request);

/// True when text, past a byte-order mark and blank lines, begins a vCard.
bool LooksLikeVCards(std::string_view text);

}  // namespace carddav
