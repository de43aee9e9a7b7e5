#include "carddav/book_import.h"

#include <vector>

#include "carddav/address_book_fetch.h"
#include "carddav/book_address.h"
#include "carddav/credentials.h"
#include "carddav/messages.h"
#include "core/files/atomic_file.h"
#include "core/files/file_content.h"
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
#include "core/whitelist/whitelist_guard.h"

namespace carddav {
namespace {

// How many physical lines the vCard reader reads between two looks at the clock.
constexpr std::size_t kLinesBetweenClockChecks = 256;

// The comment line that keeps the book's ETag, for the next fetch to ask "changed since?".
constexpr std::string_view kEtagComment = "# ETag ";

// The ETag in the heading of a list this import wrote; its lines are read as every list is.
std::string KnownEtag(std::string_view list) {
    std::string etag;
    bool inHeading = true;  // only the heading's comments are looked at
    core::ForEachLine(list, [&etag, &inHeading](std::string_view line) {
        if (!inHeading) {
            return;
        }
        if (line.starts_with(kEtagComment)) {
            etag = line.substr(kEtagComment.size());
        }
        inHeading = line.starts_with('#') && etag.empty();
    });
    return etag;
}

// The lines of a list that give a whitelist entry (every line with an "@", as the build takes
// them), split as every list is read: at CR LF, a lone CR and a lone LF alike.
std::vector<std::string_view> EntryLines(std::string_view list) {
    std::vector<std::string_view> lines;
    core::ForEachLine(list, [&lines](std::string_view line) {
        if (line.find('@') != std::string_view::npos) {
            lines.push_back(line);
        }
    });
    return lines;
}

// The whitelist guard on the entry lines of the list there now and of the new one.
std::string LossReason(std::string_view existing, std::string_view fresh, double maxLossPercent) {
    const std::string existingEntries = core::JoinLines(EntryLines(existing));
    const std::vector<std::string_view> freshEntries = EntryLines(fresh);
    const core::WhitelistChange change =
        core::CompareWhitelists(existingEntries, core::FileContent::LinesWithCrLf(freshEntries));
    return core::LosesTooMuch(change, maxLossPercent) ? core::LossRule(change, maxLossPercent)
                                                      : std::string();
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
    BookFetchRequest fetch;
    fetch.deadline = Deadline(request.timeouts);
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

    fetch.url = address.url;
    fetch.login =
        request.login ? Login{request.login, {}} : FindLogin(address.host, request.netrcPath);
    fetch.caFile = request.caFile;
    fetch.knownEtag = KnownEtag(existing);
    const FetchedBook fetched = FetchAddressBook(fetch);
    if (fetched.unchanged) {
        book.unchanged = true;
        return book;
    }
    const std::string shown = WithoutAt(address.url);
    // The reader looks at the clock now and then, so that a hostile book cannot outlast it.
    std::size_t lines = 0;
    const auto checkTime = [&fetch, &address, &lines] {
        if (++lines % kLinesBetweenClockChecks == 0) {
            fetch.deadline.CheckReading(address.url);
        }
    };
    core::SourceReading reading = core::ReadVCards(fetched.vcards, checkTime);
    fetch.deadline.CheckReading(address.url);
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
    if (!book.unchanged) {
        book.lossReason = LossReason(existing, book.bytes, request.maxLossPercent);
    }
    return book;
}

void WriteBookImport(const PreparedBook& book) {
    core::WriteImportedList(book.destination, book.bytes);
}

std::string BookRefusal(const PreparedBook& book) {
    return core::FormatMessage(messages::kBookRefused, {book.destination, book.lossReason});
}

}  // namespace carddav
