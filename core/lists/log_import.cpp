/*
 * Merges the recipients found in mail server logs into a contact list that serves as its own
 * memory. PrepareLogImport reads the list there back into a KnownList, hands its LogMark to
 * ReadMailLogs as the point already counted, sums old and new counts in a Merge and then decides
 * what becomes of each address. The new text carries the later mark and the too-few counts in
 * comments that the next run parses, so the writing and the reading code must stay in step.
 * WriteLogImport is a separate call, so that a caller can look at the result before the list is
 * replaced.
 */
#include "core/lists/log_import.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "core/files/atomic_file.h"
#include "core/files/file_io.h"
#include "core/lists/contact_folder.h"
#include "core/lists/contact_import.h"
#include "core/lists/imported_addresses.h"
#include "core/lists/source_import.h"
#include "core/messages.h"
#include "core/sources/mail_date.h"
#include "core/sources/source_text.h"
#include "core/text/line_format.h"
#include "core/user_error.h"
#include "core/whitelist/exclusions.h"

namespace core {
namespace {

constexpr std::string_view kAtInComment = "(at)";

// An address the list knows: how many messages went there and the day of the last; origin is
// a comment kept as it was when it says no count (a line added by hand).
struct Known {
    std::string address;
    std::size_t messages = 0;
    std::string day;
    // When this is not empty, it is written back in place of a count, and the address passes
    // without the minMessages test.
    std::string origin;
};

// What a list made by an earlier import keeps.
struct KnownList {
    LogMark mark;
    std::vector<Known> listed;
    std::vector<Known> tooFewYet;
};

// The lines are views into bytes, which must outlive them. A newline at the end adds no empty
// line: "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> LinesOf(std::string_view bytes) {
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
    return lines;
}

// "5 Nachrichten an diese Adresse, zuletzt am 2026-12-01" back into its count and day; false
// for any other text.
bool ReadSentOrigin(std::string_view text, Known& known) {
    std::size_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || count == 0) {
        return false;
    }
    // The day, if there is one, is the last ten bytes. Whether they are one is decided below, by
    // IsIsoDay and by rebuilding the text.
    const std::string day = text.size() >= 10 ? std::string(text.substr(text.size() - 10)) : "";
    for (const std::string& candidate : {day, std::string()}) {
        // Rebuilding the text with SentToOrigin and comparing it whole means that a count with
        // other words after it, as in a comment typed by hand, is not taken for a count of ours.
        // The empty candidate covers the undated form.
        if ((candidate.empty() || IsIsoDay(candidate)) && SentToOrigin(count, candidate) == text) {
            known.messages = count;
            known.day = candidate;
            return true;
        }
    }
    return false;
}

// The address a "# Noch zu selten:" comment names with its "@" as "(at)", if it reads back.
std::optional<std::string> AddressOfComment(std::string_view text) {
    const std::size_t at = text.find(kAtInComment);
    // Two "(at)" would leave open which one stood for the "@", so such a text names no address.
    if (at == std::string_view::npos || text.find(kAtInComment, at + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(text.substr(0, at)) + "@" + std::string(text.substr(at + kAtInComment.size()));
}

// The comment text of an address, if it reads back to the same address.
std::optional<std::string> CommentOfAddress(const std::string& address) {
    const std::string text = CommentText(address);
    // A ", " inside the address would be taken by ReadKnownList for the end of the address, and
    // CommentText may have changed it. An address that fails either test gets no comment, so its
    // count is not carried to the next run.
    if (text.find(", ") != std::string::npos || AddressOfComment(text) != address) {
        return std::nullopt;
    }
    return text;
}

// Reverses MarkLine: a UTC stamp, then optionally kDeliveredThen and ids parted by spaces. If the
// stamp does not read, the ids are dropped too and the mark stays as constructed.
LogMark ReadMark(std::string_view text) {
    LogMark mark;
    const std::size_t idsAt = text.find(messages::log::kDeliveredThen);
    // Without ids idsAt is npos, and substr then takes the whole text as the stamp.
    const std::optional<std::int64_t> micros = ReadUtcStampText(text.substr(0, idsAt));
    if (!micros) {
        return mark;
    }
    mark.micros = *micros;
    if (idsAt != std::string_view::npos) {
        std::string_view ids = text.substr(idsAt + messages::log::kDeliveredThen.size());
        while (!ids.empty()) {
            const std::size_t space = ids.find(' ');
            if (space != 0) {
                mark.ids.emplace_back(ids.substr(0, space));
            }
            ids.remove_prefix(space == std::string_view::npos ? ids.size() : space + 1);
        }
    }
    return mark;
}

// The two special comments are tested before the general "#" case, which would otherwise skip
// them. An origin comment is held until the next address line, which uses it up; blank lines and
// other comments between them do not clear it.
KnownList ReadKnownList(std::string_view bytes) {
    KnownList list;
    std::optional<std::string_view> origin;
    for (const std::string_view line : LinesOf(bytes)) {
        if (line.starts_with(messages::log::kReadUpTo)) {
            list.mark = ReadMark(line.substr(messages::log::kReadUpTo.size()));
        } else if (line.starts_with(messages::log::kTooFewYet)) {
            const std::string_view text = line.substr(messages::log::kTooFewYet.size());
            const std::size_t comma = text.find(", ");
            Known known;
            const std::optional<std::string> address = AddressOfComment(text.substr(0, comma));
            // The comma test must come before the substr, since npos + 2 would wrap round to a
            // small offset. A comment that does not parse is passed over.
            if (comma != std::string_view::npos && address &&
                ReadSentOrigin(text.substr(comma + 2), known)) {
                known.address = *address;
                list.tooFewYet.push_back(std::move(known));
            }
        } else if (line.starts_with(messages::source::kOriginComment)) {
            origin = line.substr(messages::source::kOriginComment.size());
        } else if (!line.empty() && !line.starts_with('#') && !line.starts_with(';')) {
            Known known;
            known.address = std::string(line);
            if (!origin || !ReadSentOrigin(*origin, known)) {
                // An origin that is not in our own wording is kept word for word, and an address
                // without one is marked as added by hand. Either way origin is not empty, so the
                // address is not dropped for having no count.
                known.origin = origin ? std::string(*origin) : messages::log::kByHand;
            }
            list.listed.push_back(std::move(known));
            origin.reset();
        }
    }
    return list;
}

// The known addresses and the new reading's, one per address (ASCII case ignored), counts
// added and the later day kept; the ones the list had first, in its order.
class Merge {
public:
    void Add(Known known, bool wasListed) {
        // The index offered is the one the entry will get if it is new; for an address already
        // there emplace changes nothing and returns the old index. all_ and wasListed_ must grow
        // together, as they share that index.
        const auto [at, inserted] = indexOf_.emplace(AsciiLower(known.address), all_.size());
        if (inserted) {
            all_.push_back(std::move(known));
            wasListed_.push_back(wasListed);
            return;
        }
        Known& merged = all_[at->second];
        // For example, 3 messages until 2026-01-05 and 2 until 2026-02-01 become 5 until
        // 2026-02-01. The spelling, origin and wasListed of the first Add stay, so listed
        // addresses must be added before the others.
        merged.messages += known.messages;
        // ISO days sort as text, and an empty day sorts before them all.
        merged.day = std::max(merged.day, known.day);
    }

    std::vector<Known>& all() { return all_; }
    bool WasListed(std::size_t index) const { return wasListed_[index]; }

private:
    std::vector<Known> all_;
    std::vector<bool> wasListed_;
    std::unordered_map<std::string, std::size_t> indexOf_;
};

// The later of the two marks wins whole, so reading older logs does not move the mark back. At
// equal times the ids are united, because both readings may have seen different deliveries at that
// same instant.
LogMark LaterMark(const LogMark& before, const LogMark& read) {
    if (read.micros > before.micros) {
        return read;
    }
    LogMark mark = before;
    if (read.micros == before.micros) {
        for (const std::string& id : read.ids) {
            if (std::find(mark.ids.begin(), mark.ids.end(), id) == mark.ids.end()) {
                mark.ids.push_back(id);
            }
        }
    }
    return mark;
}

// ReadMark must be able to read this line back, so a change to its form has to be made in both.
std::string MarkLine(const LogMark& mark) {
    std::string line = std::string(messages::log::kReadUpTo) + UtcStampText(mark.micros);
    for (std::size_t i = 0; i < mark.ids.size(); ++i) {
        line += i == 0 ? std::string(messages::log::kDeliveredThen) : std::string(" ");
        line += mark.ids[i];
    }
    return line;
}

std::string ListName(const LogImportRequest& request) {
    if (!request.name.empty()) {
        return request.name;
    }
    for (const std::string_view name : {"postfix-log", "exim-log", "journal"}) {
        // A kind that none of these names stands for falls through to the general name below.
        if (MailLogKindNamed(name) == request.kind) {
            return std::string(name);
        }
    }
    return "protokoll";
}

}  // namespace

PreparedLogImport PrepareLogImport(const LogImportRequest& request) {
    PreparedLogImport prepared;
    prepared.destination =
        ContactListPath(request.contactFolder, ListName(request) + ".kontakt");
    RequireFollowableForWrite(prepared.destination);
    std::string existing;
    if (IsRegularFile(prepared.destination)) {
        // Recovery must precede the read, so that the merge starts from the recovered list.
        RecoverInterruptedWrite(prepared.destination);
        existing = ReadFileBytes(prepared.destination);
    }
    const KnownList known = ReadKnownList(existing);
    prepared.previousAddresses = known.listed.size();

    MailLogOptions options;
    options.since = request.since;
    options.countedUpTo = known.mark;
    options.now = request.now;
    MailLogReading reading = ReadMailLogs(request.kind, request.files, options);

    Merge merge;
    for (const Known& entry : known.listed) {
        merge.Add(entry, true);
    }
    for (const Known& entry : known.tooFewYet) {
        merge.Add(entry, false);
    }
    for (SentAddress& sent : reading.mail.addresses) {
        // The strings are moved out of the reading here; after this loop its mark, counts and skip
        // notes are still used, but not its addresses.
        merge.Add(Known{std::move(sent.address), sent.messages, std::move(sent.lastSent), {}},
                  false);
    }
    const LogMark mark = LaterMark(known.mark, reading.readUpTo);
    std::string expiredBefore;
    if (request.expireAfterDays && !mark.empty()) {
        // Counting back from the mark rather than from today keeps a rerun on the same logs from
        // expiring more. With the mark on 2026-12-31 and 30 days this is 2026-12-01: a last
        // message on that day stays, one on 2026-11-30 goes. Left empty, it expires nothing, as no
        // day sorts before it.
        expiredBefore = DayBefore(StampOfMicros(mark.micros).day, *request.expireAfterDays);
    }

    const std::size_t least = std::max<std::size_t>(request.minMessages, 1);
    std::vector<FoundAddress> listed;
    std::string tooFewLines;
    std::size_t fresh = 0;
    std::size_t expired = 0;
    const Exclusions exclusions = Exclusions::ReadFrom(request.contactFolder);
    std::size_t excluded = 0;
    for (std::size_t i = 0; i < merge.all().size(); ++i) {
        const Known& entry = merge.all()[i];
        if (exclusions.OfAddress(entry.address) != nullptr) {
            // Counted are just the addresses that were in the list or have enough messages to
            // enter it. An excluded address also gets no too-few comment, so its count is not
            // kept.
            excluded += merge.WasListed(i) || entry.messages >= least ? 1 : 0;
            continue;
        }
        if (!entry.day.empty() && entry.day < expiredBefore) {
            expired += merge.WasListed(i) ? 1 : 0;
            continue;
        }
        if (!entry.origin.empty()) {
            listed.push_back({entry.address, {entry.origin}});
        } else if (entry.messages >= least) {
            listed.push_back({entry.address, {SentToOrigin(entry.messages, entry.day)}});
            // An address is new here when it was not listed before, even if a comment already
            // counted it: 1 message kept there and 1 read now make 2, which meets a minimum of 2.
            fresh += merge.WasListed(i) ? 0 : 1;
        } else if (const std::optional<std::string> comment = CommentOfAddress(entry.address)) {
            AppendLine(tooFewLines, std::string(messages::log::kTooFewYet) + *comment + ", " +
                                        SentToOrigin(entry.messages, entry.day));
        }
    }
    const AddressLines lines = ListAddresses(listed);
    prepared.addresses = lines.addresses;
    const std::string kind = MailLogKindTitle(request.kind);
    // The heading holds the total but not the new or expired counts. Those differ between a first
    // run and its repeat, and would make unchanged false although the list is the same.
    AppendLine(prepared.bytes,
               "# " + CommentText(FormatMessage(messages::source::kImportedFrom,
                                                {ListName(request), kind,
                                                 CountedAddresses(lines.addresses)})));
    if (!mark.empty()) {
        AppendLine(prepared.bytes, MarkLine(mark));
    }
    prepared.bytes += tooFewLines;
    prepared.bytes += lines.bytes;
    prepared.unchanged = prepared.bytes == existing;

    prepared.summary = FormatMessage(
        messages::log::kSummary,
        {CountedAddresses(lines.addresses), std::to_string(fresh), std::to_string(expired),
         CountedMessages(reading.mail.messages)});
    if (excluded > 0) {
        prepared.summary += ", " + ExcludedCount(excluded);
    }
    if (reading.mail.skipped > 0) {
        // SkippedSummary takes a SourceReading, so the count and notes are carried over into an
        // otherwise empty one.
        SourceReading skips;
        skips.skipped = reading.mail.skipped;
        skips.skipNotes = reading.mail.skipNotes;
        prepared.summary += ", " + SkippedSummary(skips);
    }
    return prepared;
}

// Neither unchanged nor losesTooMuch is looked at here; the caller decides on them first.
void WriteLogImport(const PreparedLogImport& prepared) {
    WriteImportedList(prepared.destination, prepared.bytes);
}

// Meant for a result whose losesTooMuch is true: the last number is an unsigned difference and
// would wrap if the new list had more addresses than the previous one.
std::string LogImportRefusal(const PreparedLogImport& prepared) {
    return FormatMessage(messages::log::kRefused,
                         {prepared.destination, std::to_string(prepared.addresses),
                          std::to_string(prepared.previousAddresses),
                          std::to_string(prepared.previousAddresses - prepared.addresses)});
}

}  // namespace core
