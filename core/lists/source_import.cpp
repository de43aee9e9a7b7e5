/*
 * Turns a source of one of several kinds (plain list, contact list, sent mail or address book)
 * into a contact list in the contact folder. ImportSource settles the kind and the destination,
 * then takes one of two paths. Lists go through ImportList, which works on their text line by
 * line; sent mail and address books become a SourceReading that WriteAddresses filters, formats
 * with MakeImportedList and writes. On both paths the write comes last, so a source that is
 * refused or yields no address leaves the destination as it was. The counting and wording helpers
 * after the unnamed namespace are also used by the log import.
 */
#include "core/lists/source_import.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/files/file_io.h"
#include "core/lists/contact_folder.h"
#include "core/lists/contact_import.h"
#include "core/lists/imported_addresses.h"
#include "core/lists/list_name.h"
#include "core/messages.h"
#include "core/sources/csv_reader.h"
#include "core/sources/ldif_reader.h"
#include "core/sources/vcard_reader.h"
#include "core/text/line_format.h"
#include "core/text/line_splitter.h"
#include "core/user_error.h"
#include "core/whitelist/exclusions.h"

namespace core {
namespace {

// Enough of a file to tell its kind, even of a UTF-16 Outlook table whose header row alone
// takes kilobytes; sent mail is read as a stream, never whole.
constexpr std::size_t kHeadSize = 64 * 1024;
// A summary names the first few skipped values.
constexpr std::size_t kNotesInSummary = 5;

// The forms a summary needs for one kind of item. Messages are composed from them, so one is used
// as it stands while many and manyAfterAus have a place for the number.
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
        // Both kinds of sent mail, mbox and Maildir, end here and count in messages.
        default:
            return {messages::source::kMessageOne, messages::source::kMessages,
                    messages::source::kMessagesNoun, messages::source::kMessages};
    }
}

// Zero takes the plural form, with "0" as its number.
std::string Counted(std::size_t count, const char* one, const char* many) {
    return count == 1 ? std::string(one) : FormatMessage(many, std::to_string(count));
}

// The first bytes of a file, or none when it cannot be read (reading it whole then says why).
std::string ReadHead(const std::string& path) {
    FileDescriptor file;
    if (OpenRegularFile(path, file) != 0) {
        return {};
    }
    // The buffer starts at full size because read fills it in place; it is cut to the bytes
    // received at the end.
    std::string head(kHeadSize, '\0');
    std::size_t filled = 0;
    while (filled < head.size()) {
        const ssize_t got = ::read(file.get(), head.data() + filled, head.size() - filled);
        // A signal interrupted the read before it gave any data, so it is simply tried again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // End of file and a read error both end the loop and keep what came so far; that is enough
        // for a guess at the kind. A file of 100 bytes gives 100 on the first read and 0 on the
        // second.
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
    // The "…" also appears when the reading itself had dropped notes. Seven notes give five and
    // then "; …"; no notes but some left out give "…" alone.
    if (notes.size() > kNotesInSummary || reading.notesLeftOut > 0) {
        listed += listed.empty() ? "…" : "; …";
    }
    return FormatMessage(messages::source::kSkipped, {std::to_string(reading.skipped), listed});
}

// The summary with the kind the source was read as.
std::string ReadAs(SourceKind kind, std::string_view summary) {
    return FormatMessage(messages::source::kReadAs, {SourceKindTitle(kind), summary});
}

// Sent mail as found addresses, each with its count and last day as origin.
SourceReading AsSourceReading(const SentMailReading& mail) {
    SourceReading reading;
    reading.items = mail.messages;
    reading.skipped = mail.skipped;
    reading.skipNotes = mail.skipNotes;
    for (const SentAddress& sent : mail.addresses) {
        // The same wording as in the log import, so a list made from sent mail can later be merged
        // with logs and its counts read back.
        reading.Take(sent.address, SentToOrigin(sent.messages, sent.lastSent));
    }
    return reading;
}

// A Maildir folder named as its list: "/srv/mail/anna/.Sent/" gives "Sent".
std::string MaildirName(std::string folder) {
    folder = WithoutTrailingSeparators(std::move(folder));
    // Without a "/" rfind gives npos, and npos + 1 is 0, so the whole name is taken.
    std::string name = folder.substr(folder.rfind('/') + 1);
    // The leading dots of Maildir subfolders would make the list a hidden file. A name of nothing
    // but dots ends up empty and becomes "Maildir".
    while (name.starts_with('.')) {
        name.erase(0, 1);
    }
    return name.empty() ? "Maildir" : name;
}

// Reads an address book as a stream, never whole; its file is opened as every import's is.
SourceReading ReadAddressBook(SourceKind kind, const std::string& sourcePath) {
    FileDescriptor file;
    if (const int error = OpenRegularFile(sourcePath, file)) {
        // These two codes are reported as the path not being a regular file, which tells the user
        // more than a failed open; other codes keep their system error.
        if (error == EISDIR || error == EINVAL) {
            throw UserError(messages::kNotRegularFile, sourcePath);
        }
        throw InOutError({FileFailure::Step::Open, error, sourcePath});
    }
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // The stream reads from the descriptor that file owns, so file is declared first and is closed
    // after the stream is gone.
    SourceStream stream(file.get(), sourcePath);
    switch (kind) {
        case SourceKind::VCard:
            return ReadVCards(stream);
        case SourceKind::Csv:
            return ReadCsv(stream);
        // ImportSource sends the other kinds elsewhere, so what remains here is LDIF. A new kind
        // of address book needs its own case, or it would be read as LDIF.
        default:
            return ReadLdif(stream);
    }
}

// Why a reading gave no address, for "Keine Adresse in %s gefunden: %s"; minMessages is the
// least number of messages a recipient of sent mail needs (0 for an address book).
std::string NothingFoundReason(const SourceReading& reading, const ItemWords& words,
                               std::size_t minMessages) {
    // An empty source is told apart from one whose items held no usable address, since the user
    // has to look for different causes.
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

// "weggelassen: 12 Empfänger mit weniger als 2 Nachrichten, 3 nur in Nachrichten vor
// 2026-01-01", or nothing when the options left no recipient out.
std::string LeftOutPart(const SentMailReading& mail, const SentMailOptions& options) {
    std::vector<std::string> parts;
    const auto recipients = [](std::size_t count) {
        return FormatMessage(messages::sent::kRecipients, std::to_string(count));
    };
    if (mail.tooFewMessages > 0) {
        parts.push_back(
            FormatMessage(messages::sent::kTooFewMessages,
                          {recipients(mail.tooFewMessages),
                           std::to_string(std::max<std::size_t>(options.minMessages, 1))}));
    }
    if (mail.onlyBeforeSince > 0) {
        parts.push_back(FormatMessage(messages::sent::kOnlyBeforeSince,
                                      {recipients(mail.onlyBeforeSince), options.since}));
    }
    std::string joined;
    for (const std::string& part : parts) {
        joined += (joined.empty() ? "" : ", ") + part;
    }
    // The heading word is added only around a non-empty list, so that callers can test the result
    // for emptiness.
    return joined.empty() ? joined : FormatMessage(messages::sent::kLeftOut, joined);
}

// A plain list imported as ever, or a contact list taken line by line as it is; nothing is
// written of a source that is no text. The summary counts the lines and names the first NUL.
ImportResult ImportList(const std::string& sourcePath, const std::string& contactFolder,
                        const std::string& destination, SourceKind kind) {
    const std::string raw = ReadImportSource(sourcePath);
    // Judged by the first 64 KiB, before anything is converted or written.
    if (const auto reason = NotTextReason(std::string_view(raw).substr(0, kHeadSize))) {
        throw UserError(FormatMessage(messages::source::kNotText, {sourcePath, *reason}));
    }
    const std::string source = PlainImportText(raw);
    std::string list;
    std::size_t lines = 0;
    std::size_t nulLines = 0;
    std::size_t firstNul = 0;
    auto onLine = [&](std::string_view line, std::size_t number) {
        ++lines;
        // The short circuit makes nulLines count just the lines with a NUL, and the post-increment
        // is 0 for the first of them alone, so firstNul keeps that line's number.
        if (line.find('\0') != std::string_view::npos && nulLines++ == 0) {
            firstNul = number;
        }
    };
    // The splitter calls onLine for each line, and the summary below relies on its counters, so
    // Finish has to run before they are read.
    LineSplitter<kImportLines, decltype(onLine)> splitter(onLine);
    splitter.Feed(source.data(), source.data() + source.size(), true);
    splitter.Finish();
    // A contact list already has its own syntax, so its lines are copied as they are; a plain list
    // goes through ImportedContactList first.
    if (kind == SourceKind::ContactList) {
        ForEachLine<kImportLines>(source, [&list](std::string_view line) { AppendLine(list, line); });
    } else {
        list = ImportedContactList(source);
    }
    // The lines were counted in the source before this step, so the number in the summary includes
    // those dropped here, which are named separately.
    const std::size_t excluded = DropExcludedLines(list, Exclusions::ReadFrom(contactFolder));
    WriteImportedList(destination, list);
    const std::string counted = Counted(lines, messages::source::kLineOne, messages::source::kLines);
    std::string summary = FormatMessage(kind == SourceKind::ContactList
                                            ? messages::source::kLinesKept
                                            : messages::source::kLinesPrefixed,
                                        counted);
    if (nulLines > 0) {
        summary += "; " + FormatMessage(messages::source::kNulInLines,
                                        {Counted(nulLines, messages::source::kLineOne,
                                                 messages::source::kLines),
                                         std::to_string(firstNul)});
    }
    if (excluded > 0) {
        summary += ", " + ExcludedCount(excluded);
    }
    return {destination, kind, ReadAs(kind, summary)};
}

// Writes the addresses of a reading, those the exclusion files of contactFolder name left out,
// as a contact list; nothing is written when there are none.
ImportResult WriteAddresses(const std::string& sourcePath, const std::string& contactFolder,
                            const std::string& destination, SourceKind kind, SourceReading reading,
                            std::size_t minMessages = 0, std::string_view leftOut = {}) {
    // Exclusions are applied before the list is made, so its counts are those of what is written.
    // If they leave no address, MakeImportedList throws and the write below is not reached.
    DropExcluded(reading, Exclusions::ReadFrom(contactFolder));
    std::string_view name = sourcePath;
    // Trailing slashes would leave an empty name: "/srv/mail/anna/" is to give "anna". The size
    // test keeps the view from being emptied for "/".
    while (name.size() > 1 && name.ends_with('/')) {
        name.remove_suffix(1);
    }
    name = name.substr(name.rfind('/') + 1);
    const ImportedList list =
        MakeImportedList(sourcePath, name, kind, reading, minMessages, leftOut);
    WriteImportedList(destination, list.heading + list.addressLines);
    return {destination, kind, ReadAs(kind, list.summary)};
}

ImportResult WriteSentMail(const std::string& sourcePath, const std::string& contactFolder,
                           const std::string& destination, SourceKind kind,
                           const SentMailReading& mail, const ImportOptions& options) {
    // Importing an inbox would list its senders' other recipients as contacts, so mail that looks
    // received is refused with its own exception type. A caller can catch that and try again with
    // evenIfReceived set.
    if (mail.LooksReceived() && !options.evenIfReceived) {
        throw LooksLikeReceivedMail(FormatMessage(
            messages::sent::kLooksReceived,
            {sourcePath, std::to_string(mail.fromOtherSenders),
             std::to_string(mail.messagesWithSender), std::to_string(kUsualSenders)}));
    }
    // The text from LeftOutPart is a temporary passed as a view; it lives until this call returns,
    // and WriteAddresses keeps no view of it beyond that.
    return WriteAddresses(sourcePath, contactFolder, destination, kind, AsSourceReading(mail),
                          options.sentMail.minMessages, LeftOutPart(mail, options.sentMail));
}

}  // namespace

// The log import recognises its counts by building this text again and comparing. After a change
// in the wording, the origins in existing lists would no longer match: they would be kept like
// comments made by hand, and too-few comments would be passed over.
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

// Opens SkippedPart to other sources of skipped values, so that their summaries read alike.
std::string SkippedSummary(const SourceReading& reading) { return SkippedPart(reading); }

// Builds the text without touching any file. Throws a UserError when the reading has no address,
// so a returned list comes from at least one. Both heading and address lines must be written,
// heading first, as WriteAddresses does.
ImportedList MakeImportedList(std::string_view source, std::string_view name, SourceKind kind,
                              const SourceReading& reading, std::size_t minMessages,
                              std::string_view leftOut) {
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
    if (!leftOut.empty()) {
        list.summary += ", ";
        list.summary += leftOut;
    }
    if (reading.excluded > 0) {
        list.summary += ", " + ExcludedCount(reading.excluded);
    }
    // The heading repeats the finished summary, so it is built after the last part has been added.
    // CommentText prepares it for a comment line, as the source's name comes from outside.
    AppendLine(list.heading,
               "# " + CommentText(FormatMessage(messages::source::kImportedFrom,
                                                {name, SourceKindTitle(kind), list.summary})));
    list.addressLines = lines.bytes;
    return list;
}

ImportResult ImportSource(const std::string& sourcePath, const std::string& contactFolder,
                          const ImportOptions& options) {
    // Stays as it is for a directory, since there is no head to look at. A kind given in the
    // options is taken without looking at the source at all.
    SourceKind kind = SourceKind::Maildir;
    if (options.kind) {
        kind = *options.kind;
    } else if (!IsDirectory(sourcePath)) {
        kind = DetectSourceKind(ReadHead(sourcePath));
    }
    // Settled before the import itself starts, so a bad list name fails in ContactListFileName
    // before a large mailbox is read. A Maildir goes by its cleaned folder name: ".Sent" gives
    // "Sent.kontakt".
    const std::string destination =
        !options.listName.empty()
            ? ContactListPath(contactFolder, ContactListFileName(options.listName))
            : ImportDestination(contactFolder, kind == SourceKind::Maildir
                                                   ? MaildirName(sourcePath) + ".kontakt"
                                                   : sourcePath);
    switch (kind) {
        case SourceKind::Plain:
        case SourceKind::ContactList:
            return ImportList(sourcePath, contactFolder, destination, kind);
        case SourceKind::Mbox:
            return WriteSentMail(sourcePath, contactFolder, destination, kind,
                                 ReadSentMbox(sourcePath, options.sentMail), options);
        case SourceKind::Maildir:
            return WriteSentMail(sourcePath, contactFolder, destination, kind,
                                 ReadSentMaildir(sourcePath, options.sentMail), options);
        // Address books have no minimum count and no options that leave recipients out, so the
        // last two arguments keep their defaults.
        default:
            return WriteAddresses(sourcePath, contactFolder, destination, kind,
                                  ReadAddressBook(kind, sourcePath));
    }
}

}  // namespace core
