#include "core/sources/source_kind.h"

#include <array>
#include <utility>

#include "core/sources/csv_reader.h"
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
    if (LooksLikeCsv(text)) {
        return SourceKind::Csv;
    }
    return SourceKind::Plain;
}

}  // namespace core
