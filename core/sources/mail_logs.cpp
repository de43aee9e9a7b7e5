/*
 * Reads a set of mail logs of one kind into a single result. ReadMailLogs takes the files oldest
 * first and sends each line through LineReader to the parser of the chosen kind, which reports to
 * one shared DeliveryCount. After the last file the count is finished, input with no line of that
 * kind is turned into an error, and lines that were too long are added to the skipped ones.
 */
#include "core/sources/mail_logs.h"

#include <array>
#include <utility>

#include "core/messages.h"
#include "core/sources/exim_log.h"
#include "core/sources/journal_json.h"
#include "core/sources/log_files.h"
#include "core/sources/postfix_log.h"
#include "core/user_error.h"

namespace core {
namespace {

constexpr std::array<std::pair<std::string_view, MailLogKind>, 3> kNames = {{
    {"postfix-log", MailLogKind::Postfix},
    {"exim-log", MailLogKind::Exim},
    {"journal", MailLogKind::Journal},
}};

// Feeds each line to the reader of kind.
class LineReader {
public:
    // All three parsers are built on the same count, but kind_ stays fixed, so only one of them
    // receives lines.
    LineReader(MailLogKind kind, DeliveryCount& count)
        : kind_(kind), postfix_(count), exim_(count), journal_(count) {}

    void Read(std::string_view line, const MessagePlace& place) {
        switch (kind_) {
            case MailLogKind::Postfix:
                return postfix_.ReadSyslogLine(line, place);
            case MailLogKind::Exim:
                return exim_.ReadLine(line, place);
            case MailLogKind::Journal:
                return journal_.ReadLine(line, place);
        }
    }

private:
    MailLogKind kind_;
    PostfixLogReader postfix_;
    EximLogReader exim_;
    JournalReader journal_;
};

}  // namespace

std::optional<MailLogKind> MailLogKindNamed(std::string_view name) {
    for (const auto& [known, kind] : kNames) {
        if (known == name) {
            return kind;
        }
    }
    return std::nullopt;
}

const char* MailLogKindTitle(MailLogKind kind) {
    switch (kind) {
        case MailLogKind::Exim:
            return messages::log::kEximTitle;
        case MailLogKind::Journal:
            return messages::log::kJournalTitle;
        case MailLogKind::Postfix:
            // Postfix leaves the switch so that the function returns on every path; without a
            // default, compilers can warn about a kind not handled here.
            break;
    }
    return messages::log::kPostfixTitle;
}

MailLogReading ReadMailLogs(MailLogKind kind, const std::vector<std::string>& files,
                            const MailLogOptions& options) {
    // Both live across all files, so counts and marks carry on from one rotated log to the next.
    // reader works on count and is not used once Finish has emptied it.
    DeliveryCount count(options);
    LineReader reader(kind, count);
    std::size_t nonEmptyLines = 0;
    std::size_t longLines = 0;
    std::string firstLong;
    for (const std::string& file : OldestFirst(files)) {
        const std::string shown = file == "-" ? std::string(messages::log::kStdinName) : file;
        const std::size_t passedOver =
            ReadLogLines(file, [&](std::string_view line, std::size_t number) {
                // Blank lines are left out, so that an empty log is not taken for one of the wrong
                // kind.
                nonEmptyLines += line.empty() ? 0 : 1;
                reader.Read(line, MessagePlace{shown, number});
            });
        // This has to come before the sum below, since a sum still at 0 marks the first file with
        // a long line.
        if (passedOver > 0 && longLines == 0) {
            firstLong = shown;
        }
        longLines += passedOver;
    }
    MailLogReading reading = std::move(count).Finish();
    // There was text, but the parser recognised none of it, which points to the wrong kind of log.
    // Empty files pass and give an empty reading.
    if (reading.lines == 0 && nonEmptyLines > 0) {
        std::string names;
        for (const std::string& file : files) {
            names += (names.empty() ? "" : ", ") +
                     (file == "-" ? std::string(messages::log::kStdinName) : file);
        }
        throw UserError(
            FormatMessage(messages::log::kNoLogLines, {MailLogKindTitle(kind), names}));
    }
    // The parsers never saw these lines, so they are added here: one note gives the total and
    // names the first file concerned.
    if (longLines > 0) {
        reading.mail.skipped += longLines;
        reading.mail.skipNotes.push_back(
            FormatMessage(messages::log::kLongLines, {std::to_string(longLines), firstLong}));
    }
    return reading;
}

}  // namespace core
