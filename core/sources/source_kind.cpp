#include "core/sources/source_kind.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "core/messages.h"
#include "core/sources/csv_reader.h"
#include "core/sources/email_address.h"
#include "core/sources/ldif_reader.h"
#include "core/sources/sent_mail.h"
#include "core/sources/source_text.h"
#include "core/sources/vcard_reader.h"

namespace core {
namespace {

constexpr std::array<std::pair<std::string_view, SourceKind>, 6> kNames = {{
    {"plain", SourceKind::Plain},
    {"vcard", SourceKind::VCard},
    {"csv", SourceKind::Csv},
    {"ldif", SourceKind::Ldif},
    {"mbox", SourceKind::Mbox},
    {"maildir", SourceKind::Maildir},
}};

// Zero bytes in a row that no text holds, but binary data (numbers, padding) nearly always.
constexpr std::size_t kNulRunOfData = 4;
// More than one control character in this many bytes is data.
constexpr std::size_t kTextPerControl = 20;

// A control character no text file holds: not a blank, a line break or Ctrl-Z.
bool IsDataControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v' &&
            c != '\x1A') ||
           byte == 0x7F;
}

// The head's lines, at CR LF, LF or a lone CR.
std::vector<std::string_view> HeadLines(std::string_view head) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < head.size()) {
        const std::size_t end = head.find_first_of("\r\n", at);
        if (end == std::string_view::npos) {
            lines.push_back(head.substr(at));
            break;
        }
        lines.push_back(head.substr(at, end - at));
        at = end + (head[end] == '\r' && end + 1 < head.size() && head[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

// A header row names a mail column ("E-Mail-Adresse", "E-mail 1 - Value", "mail") beside
// others.
bool HasCsvHeader(std::string_view text) {
    const char sep = CsvSeparator(text);
    const std::string first = AsciiLower(text.substr(0, text.find_first_of("\r\n")));
    return sep != '\0' && first.find(sep) != std::string::npos &&
           first.find("mail") != std::string::npos && first.find('@') == std::string::npos;
}

// Most lines (three in four, at least two) hold as many separators as the first one.
bool SeparatorsAlike(std::string_view text) {
    const char sep = CsvSeparator(text);
    const std::vector<std::string_view> lines = HeadLines(text);
    if (sep == '\0' || lines.size() < 2) {
        return false;
    }
    const auto count = [sep](std::string_view line) {
        return std::count(line.begin(), line.end(), sep);
    };
    const auto first = count(lines.front());
    const auto alike = std::count_if(lines.begin(), lines.end(),
                                     [&](std::string_view line) { return count(line) == first; });
    return static_cast<std::size_t>(alike) * 4 > lines.size() * 3;
}

// Every line that is neither blank nor a comment is an address or a "*@" pattern, and there
// is one: a contact list, whose lines are taken as they are.
bool LooksLikeContactList(std::string_view text) {
    bool entries = false;
    for (const std::string_view line : HeadLines(text)) {
        const std::string_view trimmed = TrimmedBlanks(line);
        if (trimmed.empty() || trimmed.starts_with('#')) {
            continue;
        }
        const auto address = AddressIn(trimmed);
        if (!trimmed.starts_with("*@") && (!address || *address != trimmed)) {
            return false;
        }
        entries = true;
    }
    return entries;
}

}  // namespace

std::optional<SourceKind> SourceKindNamed(std::string_view name) {
    for (const auto& [known, kind] : kNames) {
        if (known == name) {
            return kind;
        }
    }
    return std::nullopt;
}

const char* SourceKindTitle(SourceKind kind) {
    switch (kind) {
        case SourceKind::VCard:
            return "vCard";
        case SourceKind::Csv:
            return "CSV";
        case SourceKind::Ldif:
            return "LDIF";
        case SourceKind::Mbox:
            return "mbox";
        case SourceKind::Maildir:
            return "Maildir";
        case SourceKind::ContactList:
            return "Kontaktliste";
        case SourceKind::Plain:
            break;
    }
    return "Liste";
}

SourceKind DetectSourceKind(std::string_view head) {
    if (LooksLikeMbox(head)) {
        return SourceKind::Mbox;
    }
    const std::string text = SourceAsUtf8(head);
    if (LooksLikeVCard(text)) {
        return SourceKind::VCard;
    }
    if (LooksLikeLdif(text)) {
        return SourceKind::Ldif;
    }
    if (HasCsvHeader(text) || (LooksLikeCsv(text) && SeparatorsAlike(text))) {
        return SourceKind::Csv;
    }
    return LooksLikeContactList(text) ? SourceKind::ContactList : SourceKind::Plain;
}

std::optional<std::string> NotTextReason(std::string_view head) {
    if (head.starts_with("PK\x03\x04") || head.starts_with("PK\x05\x06")) {
        return messages::source::kZipArchive;
    }
    if (head.starts_with("%PDF-")) {
        return messages::source::kPdfDocument;
    }
    std::string converted;
    const std::string_view text = SourceBytes(head, converted);
    std::size_t controls = 0;
    std::size_t nulRun = 0;
    for (const char c : text) {
        nulRun = c == '\0' ? nulRun + 1 : 0;
        if (nulRun >= kNulRunOfData) {
            return messages::source::kBinaryData;
        }
        controls += IsDataControl(c) ? 1 : 0;
    }
    // A text may hold a stray control character; data holds them throughout.
    if (controls >= 2 && controls * kTextPerControl > text.size()) {
        return messages::source::kBinaryData;
    }
    return std::nullopt;
}

}  // namespace core
