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
#include "core/whitelist/exclusions.h"

namespace core {
namespace {

// Enough of a file to tell its kind, even of a UTF-16 Outlook table whose header row alone
// takes kilobytes; sent mail is read as a stream, never whole.
constexpr std::size_t kHeadSize = 64 * 1024;
// A summary names the first few skipped values.
constexpr std::size_t kNotesInSummary = 5;

struct ItemWords {
    const char* one;
    const char* many;
    const char* none;
    const char* manyAfterAus;  // the dative the summary's "aus" takes
};

ItemWords WordsFor(SourceKind kind) {
    switch (kind) {
        case SourceKind::VCard:
            return {messages::source::kCardOne, messages::source::kCards,
                    messages::source::kCardsNoun, messages::source::kCards};
        case SourceKind::Csv:
            return {messages::source::kRowOne, messages::source::kRows, messages::source::kRowsNoun,
                    messages::source::kRows};
        case SourceKind::Ldif:
            return {messages::source::kRecordOne, messages::source::kRecords,
                    messages::source::kRecordsNoun, messages::source::kRecordsAfterAus};
        default:
            return {messages::source::kMessageOne, messages::source::kMessages,
                    messages::source::kMessagesNoun, messages::source::kMessages};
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

// "6 übersprungen: note; note; …", the "…" for notes not shown.
std::string SkippedPart(const SourceReading& reading) {
    const std::vector<std::string>& notes = reading.skipNotes;
    std::string listed;
    for (std::size_t i = 0; i < notes.size() && i < kNotesInSummary; ++i) {
        listed += (listed.empty() ? "" : "; ") + notes[i];
    }
    if (notes.size() > kNotesInSummary || reading.notesLeftOut > 0) {
        listed += listed.empty() ? "…" : "; …";
    }
    return FormatMessage(messages::source::kSkipped, {std::to_string(reading.skipped), listed});
}

// Sent mail as found addresses, each with its count and last day as origin.
SourceReading AsSourceReading(const SentMailReading& mail) {
    SourceReading reading;
    reading.items = mail.messages;
    reading.skipped = mail.skipped;
    reading.skipNotes = mail.skipNotes;
    for (const SentAddress& sent : mail.addresses) {
        reading.Take(sent.address, SentToOrigin(sent.messages, sent.lastSent));
    }
    return reading;
}

// A folder with the cur or new of a Maildir.
bool LooksLikeMaildir(const std::string& path) {
    return IsDirectory(path) && (IsDirectory(path + "/cur") || IsDirectory(path + "/new"));
}

// A Maildir folder named as its list: "/srv/mail/anna/.Sent/" gives "Sent".
std::string MaildirName(std::string folder) {
    while (folder.size() > 1 && folder.ends_with('/')) {
        folder.pop_back();
    }
    std::string name = folder.substr(folder.rfind('/') + 1);
    while (name.starts_with('.')) {
        name.erase(0, 1);
    }
    return name.empty() ? "Maildir" : name;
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

// Why a reading gave no address, for "Keine Adresse in %s gefunden: %s"; minMessages is the
// least number of messages a recipient of sent mail needs (0 for an address book).
std::string NothingFoundReason(const SourceReading& reading, const ItemWords& words,
                               std::size_t minMessages) {
    if (reading.items == 0) {
        return FormatMessage(messages::source::kNoItems, words.none);
    }
    const std::string items = Counted(reading.items, words.one, words.many);
    std::string reason =
        minMessages > 1
            ? FormatMessage(messages::source::kNoneSentOften, {std::to_string(minMessages), items})
            : FormatMessage(messages::source::kItemsWithoutAddress, items);
    if (reading.skipped > 0) {
        reason += ", " + SkippedPart(reading);
    }
    return reason;
}

// Writes the addresses of a reading, those the exclusion files of contactFolder name left out,
// as a contact list; nothing is written when there are none.
ImportResult WriteAddresses(const std::string& sourcePath, const std::string& contactFolder,
                            const std::string& destination, SourceKind kind, SourceReading reading,
                            std::size_t minMessages = 0) {
    DropExcluded(reading, Exclusions::ReadFrom(contactFolder));
    std::string_view name = sourcePath;
    while (name.size() > 1 && name.ends_with('/')) {
        name.remove_suffix(1);
    }
    name = name.substr(name.rfind('/') + 1);
    const ImportedList list = MakeImportedList(sourcePath, name, kind, reading, minMessages);
    WriteImportedList(destination, list.heading + list.addressLines);
    return {destination, kind, list.summary};
}

}  // namespace

std::string SentToOrigin(std::size_t messages, std::string_view lastSent) {
    const std::string count =
        Counted(messages, messages::source::kMessageOne, messages::source::kMessages);
    return lastSent.empty() ? FormatMessage(messages::source::kSentToUndated, count)
                            : FormatMessage(messages::source::kSentTo, {count, lastSent});
}

std::string CountedAddresses(std::size_t addresses) {
    return Counted(addresses, messages::source::kAddressOne, messages::source::kAddresses);
}

std::string CountedMessages(std::size_t count) {
    return Counted(count, messages::source::kMessageOne, messages::source::kMessages);
}

std::string ExcludedCount(std::size_t excluded) {
    return FormatMessage(messages::source::kExcluded, std::to_string(excluded));
}

std::string SkippedSummary(const SourceReading& reading) { return SkippedPart(reading); }

ImportedList MakeImportedList(std::string_view source, std::string_view name, SourceKind kind,
                              const SourceReading& reading, std::size_t minMessages) {
    const ItemWords words = WordsFor(kind);
    if (reading.addresses.empty()) {
        throw UserError(FormatMessage(messages::source::kNoAddressFound,
                                      {source, NothingFoundReason(reading, words, minMessages)}));
    }
    const AddressLines lines = ListAddresses(reading.addresses);
    ImportedList list;
    list.addresses = lines.addresses;
    list.summary = FormatMessage(
        messages::source::kSummary,
        {Counted(lines.addresses, messages::source::kAddressOne, messages::source::kAddresses),
         Counted(reading.items, words.one, words.manyAfterAus)});
    if (reading.skipped > 0) {
        list.summary += ", " + SkippedPart(reading);
    }
    if (reading.excluded > 0) {
        list.summary += ", " + ExcludedCount(reading.excluded);
    }
    AppendLine(list.heading,
               "# " + CommentText(FormatMessage(messages::source::kImportedFrom,
                                                {name, SourceKindTitle(kind), list.summary})));
    list.addressLines = lines.bytes;
    return list;
}

namespace {

// A plain list of domains as ImportContactList makes it, the excluded domains left out; the
// summary counts them.
ImportResult ImportPlainList(const std::string& sourcePath, const std::string& contactFolder) {
    std::string list = ImportedContactList(PlainImportText(ReadImportSource(sourcePath)));
    const std::size_t excluded = DropExcludedLines(list, Exclusions::ReadFrom(contactFolder));
    const std::string destination = ImportDestination(contactFolder, sourcePath);
    WriteImportedList(destination, list);
    return {destination, SourceKind::Plain, excluded > 0 ? ExcludedCount(excluded) : ""};
}

}  // namespace

ImportResult ImportSource(const std::string& sourcePath, const std::string& contactFolder,
                          const ImportOptions& options) {
    SourceKind kind = SourceKind::Maildir;
    if (options.kind) {
        kind = *options.kind;
    } else if (!LooksLikeMaildir(sourcePath)) {
        // Any other folder goes the plain way, which names it as no regular file.
        kind = DetectSourceKind(ReadHead(sourcePath));
    }
    switch (kind) {
        case SourceKind::Plain:
            return ImportPlainList(sourcePath, contactFolder);
        case SourceKind::Mbox:
            return WriteAddresses(sourcePath, contactFolder,
                                  ImportDestination(contactFolder, sourcePath), kind,
                                  AsSourceReading(ReadSentMbox(sourcePath, options.sentMail)),
                                  options.sentMail.minMessages);
        case SourceKind::Maildir:
            return WriteAddresses(
                sourcePath, contactFolder,
                ImportDestination(contactFolder, MaildirName(sourcePath) + ".kontakt"),
                kind, AsSourceReading(ReadSentMaildir(sourcePath, options.sentMail)),
                options.sentMail.minMessages);
        default:
            return WriteAddresses(sourcePath, contactFolder,
                                  ImportDestination(contactFolder, sourcePath), kind,
                                  ReadAddressBook(kind, ReadImportSource(sourcePath)));
    }
}

}  // namespace core
