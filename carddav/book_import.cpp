#include "carddav/book_import.h"

#include "carddav/address_book_fetch.h"
#include "carddav/book_address.h"
#include "carddav/credentials.h"
#include "carddav/messages.h"
#include "core/files/atomic_file.h"
#include "core/files/file_io.h"
#include "core/lists/contact_folder.h"
#include "core/lists/contact_import.h"
#include "core/lists/imported_addresses.h"
#include "core/lists/source_import.h"
#include "core/messages.h"
#include "core/sources/vcard_reader.h"
#include "core/text/line_format.h"
#include "core/user_error.h"
#include "core/whitelist/exclusions.h"

namespace carddav {
namespace {

// The comment line that keeps the book's ETag, for the next fetch to ask "changed since?".
constexpr std::string_view kEtagComment = "# ETag ";

// The lines of a list, each without its break.
template <typename Visit>
void ForEachListLine(std::string_view bytes, Visit visit) {
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (!visit(line)) {
            return;
        }
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
}

std::string KnownEtag(std::string_view list) {
    std::string etag;
    ForEachListLine(list, [&etag](std::string_view line) {
        if (line.starts_with(kEtagComment)) {
            etag = line.substr(kEtagComment.size());
            return false;
        }
        return line.starts_with('#');  // only the heading's comments are looked at
    });
    return etag;
}

std::size_t AddressLines(std::string_view list) {
    std::size_t count = 0;
    ForEachListLine(list, [&count](std::string_view line) {
        if (!line.starts_with('#') && !line.starts_with(';') &&
            line.find('@') != std::string_view::npos) {
            ++count;
        }
        return true;
    });
    return count;
}

// The part of a list from its first address's origin on: what the book's content decides.
std::string_view AddressPart(std::string_view list) {
    const std::size_t at = list.find(core::messages::source::kOriginComment);
    return at == std::string_view::npos ? std::string_view() : list.substr(at);
}

std::string ListName(const BookImportRequest& request, const BookAddress& address) {
    if (!request.name.empty()) {
        return request.name;
    }
    return address.name.empty() ? std::string("Adressbuch") : address.name;
}

}  // namespace

PreparedBook PrepareBookImport(const BookImportRequest& request) {
    const BookAddress address = ParseBookAddress(request.url);
    PreparedBook book;
    book.destination =
        core::ContactListPath(request.contactFolder, ListName(request, address) + ".kontakt");
    core::RequireFollowableForWrite(book.destination);
    std::string existing;
    if (core::IsRegularFile(book.destination)) {
        core::RecoverInterruptedWrite(book.destination);
        existing = core::ReadFileBytes(book.destination);
    }
    book.previousAddresses = AddressLines(existing);

    BookFetchRequest fetch;
    fetch.url = address.url;
    fetch.credentials = FindCredentials(
        address.host, request.netrcPath.empty() ? DefaultNetrcPath() : request.netrcPath);
    fetch.caFile = request.caFile;
    fetch.timeouts = request.timeouts;
    fetch.knownEtag = KnownEtag(existing);
    const FetchedBook fetched = FetchAddressBook(fetch);
    if (fetched.unchanged) {
        book.unchanged = true;
        book.addresses = book.previousAddresses;
        return book;
    }
    const std::string shown = WithoutAt(address.url);
    core::SourceReading reading = core::ReadVCards(fetched.vcards);
    core::DropExcluded(reading, core::Exclusions::ReadFrom(request.contactFolder));
    const core::ImportedList list = core::MakeImportedList(
        shown, core::FormatMessage(messages::kBookSource, shown), core::SourceKind::VCard, reading);
    book.addresses = list.addresses;
    book.summary = list.summary;
    book.bytes = list.heading;
    if (!fetched.etag.empty()) {
        core::AppendLine(book.bytes, std::string(kEtagComment) + core::CommentText(fetched.etag));
    }
    book.bytes += list.addressLines;
    book.unchanged = AddressPart(existing) == list.addressLines;
    return book;
}

void WriteBookImport(const PreparedBook& book) {
    core::WriteImportedList(book.destination, book.bytes);
}

std::string BookRefusal(const PreparedBook& book) {
    return core::FormatMessage(
        messages::kBookRefused,
        {book.destination, std::to_string(book.addresses), std::to_string(book.previousAddresses),
         std::to_string(book.previousAddresses - book.addresses)});
}

}  // namespace carddav
