#include "core/lists/source_import.h"

#include <unistd.h>

#include <cerrno>

#include "core/files/file_io.h"
#include "core/lists/contact_import.h"
#include "core/lists/imported_addresses.h"
#include "core/messages.h"
#include "core/sources/csv_reader.h"
#include "core/sources/ldif_reader.h"
#include "core/sources/vcard_reader.h"
#include "core/text/line_format.h"
#include "core/user_error.h"

namespace core {
namespace {

// Enough of a file to tell its kind; sent mail is read as a stream, never whole.
constexpr std::size_t kHeadSize = 8192;
// A summary names the first few skipped values.
constexpr std::size_t kNotesInSummary = 5;

struct ItemWords {
    const char* one;
    const char* many;
    const char* none;
};

ItemWords WordsFor(SourceKind kind) {
    switch (kind) {
        case SourceKind::VCard:
            return {messages::source::kCardOne, messages::source::kCards,
                    messages::source::kCardsNoun};
        case SourceKind::Csv:
            return {messages::source::kRowOne, messages::source::kRows,
                    messages::source::kRowsNoun};
        case SourceKind::Ldif:
            return {messages::source::kRecordOne, messages::source::kRecords,
                    messages::source::kRecordsNoun};
        default:
            return {messages::source::kMessageOne, messages::source::kMessages,
                    messages::source::kMessagesNoun};
    }
}

std::string Counted(std::size_t count, const char* one, const char* many) {
    return count == 1 ? std::string(one) : FormatMessage(many, std::to_string(count));
}

// The first bytes of a file, or none when it cannot be read (reading it whole then says why).
std::string ReadHead(const std::string& path) {
    FileDescriptor file;
    if (OpenRegularFile(path, file) != 0) {
        return {};
    }
    std::string head(kHeadSize, '\0');
    std::size_t filled = 0;
    while (filled < head.size()) {
        const ssize_t got = ::read(file.get(), head.data() + filled, head.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    head.resize(filled);
    return head;
}

std::string SkippedPart(std::size_t skipped, const std::vector<std::string>& notes) {
    std::string listed;
    for (std::size_t i = 0; i < notes.size() && i < kNotesInSummary; ++i) {
        listed += (listed.empty() ? "" : "; ") + notes[i];
    }
    if (skipped > std::min(notes.size(), kNotesInSummary)) {
        listed += listed.empty() ? "…" : "; …";
    }
    return FormatMessage(messages::source::kSkipped, {std::to_string(skipped), listed});
}

SourceReading ReadAddressBook(SourceKind kind, std::string_view bytes) {
    switch (kind) {
        case SourceKind::VCard:
            return ReadVCards(bytes);
        case SourceKind::Csv:
            return ReadCsv(bytes);
        default:
            return ReadLdif(bytes);
    }
}

// Why a reading gave no address, for "Keine Adresse in %s gefunden: %s".
std::string NothingFoundReason(const SourceReading& reading, const ItemWords& words) {
    if (reading.items == 0) {
        return FormatMessage(messages::source::kNoItems, words.none);
    }
    std::string reason = FormatMessage(messages::source::kItemsWithoutAddress,
                                       Counted(reading.items, words.one, words.many));
    if (reading.skipped > 0) {
        reason += ", " + SkippedPart(reading.skipped, reading.skipNotes);
    }
    return reason;
}

// Writes the addresses of a reading as a contact list; nothing is written when there are none.
ImportResult WriteAddresses(const std::string& sourcePath, const std::string& contactFolder,
                            SourceKind kind, const SourceReading& reading) {
    const ItemWords words = WordsFor(kind);
    if (reading.addresses.empty()) {
        throw UserError(FormatMessage(messages::source::kNoAddressFound,
                                      {sourcePath, NothingFoundReason(reading, words)}));
    }
    const AddressLines lines = ListAddresses(reading.addresses);
    ImportResult result;
    result.kind = kind;
    result.destination = ImportDestination(contactFolder, sourcePath);
    result.summary = FormatMessage(
        messages::source::kSummary,
        {Counted(lines.addresses, messages::source::kAddressOne, messages::source::kAddresses),
         Counted(reading.items, words.one, words.many)});
    if (reading.skipped > 0) {
        result.summary += ", " + SkippedPart(reading.skipped, reading.skipNotes);
    }
    const std::string name = sourcePath.substr(sourcePath.rfind('/') + 1);
    std::string list;
    AppendLine(list, "# " + CommentText(FormatMessage(messages::source::kImportedFrom,
                                                       {name, SourceKindTitle(kind),
                                                        result.summary})));
    list += lines.bytes;
    WriteImportedList(result.destination, list);
    return result;
}

}  // namespace

ImportResult ImportSource(const std::string& sourcePath, const std::string& contactFolder,
                          const ImportOptions& options) {
    const SourceKind kind = options.kind ? *options.kind : DetectSourceKind(ReadHead(sourcePath));
    if (kind == SourceKind::Plain) {
        return {ImportContactList(sourcePath, contactFolder), kind, {}};
    }
    return WriteAddresses(sourcePath, contactFolder, kind,
                          ReadAddressBook(kind, ReadImportSource(sourcePath)));
}

}  // namespace core
