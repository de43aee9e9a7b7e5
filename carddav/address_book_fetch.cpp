/*
 * Fetches an address book by trying up to three requests in turn: a GET on the collection, a GET
 * on its export address and an addressbook-query REPORT. Each request carries the same login, CA
 * file and deadline, and goes through one redirect loop that keeps to the book's origin. The first
 * answer that begins like a vCard, or says the book is unchanged, ends the search. A refused login
 * or a 403 ends it with an exception. For an address that turns out to be no book, a further
 * PROPFIND looks for books below it, purely to give a better message.
 */
#include "carddav/address_book_fetch.h"

#include <optional>
#include <vector>

#include "carddav/book_address.h"
#include "carddav/messages.h"
#include "carddav/multistatus.h"
#include "core/user_error.h"

namespace carddav {
namespace {

// Five redirects are followed; a sixth redirect answer throws.
constexpr int kMostRedirects = 5;

constexpr const char* kAddressBookQuery =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<C:addressbook-query xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\">\n"
    "  <D:prop><D:getetag/><C:address-data/></D:prop>\n"
    "</C:addressbook-query>\n";

constexpr const char* kResourceTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:resourcetype/></D:prop></D:propfind>\n";

// A message names a few books; a server may list thousands.
constexpr std::size_t kMostBooksNamed = 10;

// 304 lies in the redirect range but answers If-None-Match, so it has to reach FetchAddressBook as
// it is.
bool IsRedirect(long status) { return status >= 300 && status < 400 && status != 304; }

// Sends request and follows its redirects on the book's own server.
HttpAnswer SendFollowing(HttpRequest request, const BookAddress& book) {
    for (int redirects = 0;; ++redirects) {
        HttpAnswer answer = Send(request);
        // A redirect status without a target is handed back too, and the caller treats it like
        // other unsuccessful statuses.
        if (!IsRedirect(answer.status) || answer.redirect.empty()) {
            return answer;
        }
        if (redirects == kMostRedirects) {
            throw core::UserError(core::FormatMessage(messages::kTooManyRedirects, book.url));
        }
        BookAddress target;
        try {
            target = ParseBookAddress(answer.redirect);
        } catch (const core::UserError&) {
            // The empty origin never equals that of a parsed book, so a target that cannot be
            // parsed is refused below as a foreign one.
            target = {};
        }
        // The comparison is with the book first asked for, not with the previous hop, so a chain
        // cannot drift to another server and take the login along. A change from http to https
        // counts as foreign as well.
        if (target.origin != book.origin) {
            throw core::UserError(core::FormatMessage(messages::kForeignRedirect,
                                                      {book.url, WithoutAt(answer.redirect)}));
        }
        // Only the address changes: method, headers, body and login are sent again, so a
        // redirected REPORT stays a REPORT.
        request.url = target.url;
    }
}

[[noreturn]] void ThrowLoginRefused(const BookFetchRequest& fetch, const std::string& url,
                                    long status) {
    const std::optional<Credentials>& login = fetch.login.credentials;
    if (!login) {
        throw LoginRefused(
            core::FormatMessage(messages::kLoginMissing, {url, fetch.login.whyNone}));
    }
    throw LoginRefused(core::FormatMessage(
        messages::kLoginRefused, {url, login->user, login->source, std::to_string(status)}));
}

HttpRequest RequestFor(const BookFetchRequest& fetch, const std::string& url) {
    HttpRequest request;
    request.url = url;
    // The request points into fetch instead of owning the login, so fetch must outlive it.
    request.credentials = fetch.login.credentials ? &*fetch.login.credentials : nullptr;
    request.caFile = fetch.caFile;
    request.deadline = fetch.deadline;
    return request;
}

// The address books the server lists right below book (a PROPFIND of depth 1), as addresses;
// none when it lists none or does not answer in time.
std::vector<std::string> BooksBelow(const BookFetchRequest& fetch, const BookAddress& book) {
    HttpRequest propfind = RequestFor(fetch, book.url);
    propfind.method = "PROPFIND";
    propfind.headers = {"Depth: 1", "Content-Type: application/xml; charset=utf-8"};
    propfind.body = kResourceTypes;
    std::vector<std::string> books;
    try {
        const HttpAnswer answer = SendFollowing(propfind, book);
        if (answer.status != 207) {
            return books;
        }
        for (const ResourceInAnswer& resource : ReadMultistatus(answer.body, book.url)) {
            const std::string address = AddressOfHref(book.url, resource.href);
            // A listing of depth 1 also holds the collection itself, which is left out here. The
            // comparison works because both addresses were normalised by curl.
            if (resource.addressBook && !address.empty() && address != book.url &&
                books.size() < kMostBooksNamed) {
                books.push_back(address);
            }
        }
    } catch (const core::UserError&) {
        // The listing only explains a failure that is already certain.
    }
    return books;
}

// An address that is no address book: its failure, better with the books below it.
[[noreturn]] void ThrowNotABook(const BookFetchRequest& fetch, const BookAddress& book,
                                const std::string& failure) {
    const std::vector<std::string> books = BooksBelow(fetch, book);
    if (books.empty()) {
        throw core::UserError(failure);
    }
    std::string names;
    for (const std::string& address : books) {
        names += (names.empty() ? "" : ", ") + address;
    }
    throw core::UserError(core::FormatMessage(messages::kNotABookButBooksBelow, {book.url, names}));
}

std::string WithExport(const std::string& url) {
    return url + (url.find('?') == std::string::npos ? "?export" : "&export");
}

}  // namespace

bool LooksLikeVCards(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    while (!text.empty() && (text.front() == '\r' || text.front() == '\n' || text.front() == ' ' ||
                             text.front() == '\t')) {
        text.remove_prefix(1);
    }
    constexpr std::string_view kBegin = "begin:vcard";
    // kBegin is in small letters, so only the text's side is folded, and "BEGIN:VCARD" matches as
    // "begin:vcard" does. What follows this prefix is not looked at.
    return text.size() >= kBegin.size() &&
           std::equal(kBegin.begin(), kBegin.end(), text.begin(), [](char a, char b) {
               return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
           });
}

FetchedBook FetchAddressBook(const BookFetchRequest& fetch) {
    const BookAddress book = ParseBookAddress(fetch.url);
    const std::string forbidden = core::FormatMessage(messages::kForbidden, book.url);
    std::string lastType;  // of a successful answer that was no vCard collection
    // A 404 or 500 does not end the loop, since the next way of asking may still work.
    for (const std::string& url : {book.url, WithExport(book.url)}) {
        HttpRequest get = RequestFor(fetch, url);
        get.headers.push_back("Accept: text/vcard, text/x-vcard;q=0.9, */*;q=0.1");
        if (!fetch.knownEtag.empty()) {
            get.headers.push_back("If-None-Match: " + fetch.knownEtag);
        }
        const HttpAnswer answer = SendFollowing(get, book);
        if (answer.status == 304) {
            // The cards stay empty here; the caller keeps the list it has.
            return {true, {}, fetch.knownEtag};
        }
        if (answer.status == 401) {
            // The message names the book's address even when the export address was refused.
            ThrowLoginRefused(fetch, book.url, answer.status);
        }
        if (answer.status == 403) {
            ThrowNotABook(fetch, book, forbidden);
        }
        // A 200 alone is not enough, because a web page may come with it as well. An empty book
        // also fails this test and goes on to the REPORT.
        if (answer.status == 200 && LooksLikeVCards(answer.body)) {
            return {false, answer.body, answer.etag};
        }
        if (answer.status >= 200 && answer.status < 300) {
            // If both GETs succeed without cards, the type of the second one is kept.
            lastType = answer.contentType.empty() ? "ohne Inhaltstyp" : answer.contentType;
        }
    }
    // The REPORT sends no If-None-Match and its result leaves etag empty, so a book fetched this
    // way is transferred whole.
    HttpRequest report = RequestFor(fetch, book.url);
    report.method = "REPORT";
    report.headers = {"Depth: 1", "Content-Type: application/xml; charset=utf-8"};
    report.body = kAddressBookQuery;
    const HttpAnswer answer = SendFollowing(report, book);
    if (answer.status == 207) {
        FetchedBook fetched;
        for (const ResourceInAnswer& card : ReadMultistatus(answer.body, book.url)) {
            if (LooksLikeVCards(card.vcard)) {
                fetched.vcards += card.vcard;
                // Without a line end the next card's BEGIN would be glued to this card's last
                // line.
                if (!fetched.vcards.ends_with('\n')) {
                    fetched.vcards += "\r\n";
                }
            }
        }
        fetch.deadline.CheckReading(book.url);
        // A 207 without a single card is a success with empty vcards, not a failure.
        return fetched;
    }
    if (answer.status == 401) {
        ThrowLoginRefused(fetch, book.url, answer.status);
    }
    if (answer.status == 403) {
        ThrowNotABook(fetch, book, forbidden);
    }
    // An empty lastType means that neither GET succeeded, so the REPORT's status is all there is
    // to tell. With 404, 404 and 405 the message names 405; with a GET that gave 200 and text/html
    // it names text/html instead.
    if (lastType.empty()) {
        throw core::UserError(
            core::FormatMessage(messages::kHttpError, {book.url, std::to_string(answer.status)}));
    }
    ThrowNotABook(fetch, book,
                  core::FormatMessage(messages::kNotAnAddressBook, {book.url, lastType}));
}

}  // namespace carddav
