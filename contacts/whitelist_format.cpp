/*
 * Turns the ordered entries into the content of a file in one of four formats. Twexlist passes the
 * entries through as they are, while the other formats reduce each one to its domain and write a
 * line per distinct spelling. Entries without a usable domain, and those whose Unicode spelling is
 * dropped, are reported beside the output.
 */
#include "contacts/whitelist_format.h"

#include <unordered_set>

#include "contacts/filter_domain.h"
#include "contacts/line_format.h"

namespace contacts {
namespace {

void AppendFilterLine(HugeString& bytes, WhitelistFormat format, const std::string& domain) {
    switch (format) {
        case WhitelistFormat::Postfix:
            bytes += domain;
            bytes += " OK";
            break;
        case WhitelistFormat::Exim:
            bytes += "*@";
            bytes += domain;
            break;
        default:
            bytes += domain;
            break;
    }
    bytes += '\n';
}

}  // namespace

// Names match exactly, including case; any other name gives nullopt.
std::optional<WhitelistFormat> WhitelistFormatNamed(std::string_view name) {
    if (name == "twexlist") {
        return WhitelistFormat::Twexlist;
    }
    if (name == "postfix") {
        return WhitelistFormat::Postfix;
    }
    if (name == "exim") {
        return WhitelistFormat::Exim;
    }
    if (name == "rspamd") {
        return WhitelistFormat::Rspamd;
    }
    return std::nullopt;
}

FormattedWhitelist FormatWhitelist(std::span<const std::string_view> ordered,
                                   WhitelistFormat format) {
    FormattedWhitelist result;
    result.format = format;
    if (format == WhitelistFormat::Twexlist) {
        // Only the views are kept, so the entries behind ordered must outlive the result.
        result.entries = ordered;
        return result;
    }
    std::unordered_set<std::string> written;
    for (const std::string_view entry : ordered) {
        FilterDomain domain = DomainOfEntry(entry);
        if (!domain.problem.empty()) {
            result.rejected.push_back({std::string(entry), std::move(domain.problem)});
            continue;
        }
        if (format == WhitelistFormat::Postfix && domain.unicode != domain.ascii) {
            // Full case folding turns "ß" into "ss", which would make "straße.example" the
            // different name "strasse.example". Such an entry is reported with its original
            // Unicode form, which is why the record is made before that form is overwritten.
            std::string folded = FullCaseFold(domain.unicode);
            if (folded != domain.unicode) {
                result.folded.push_back(
                    {std::string(entry), domain.unicode, std::move(folded), domain.ascii});
                domain.unicode = domain.ascii;  // an exemption for another domain is worse
            }
        }
        // The set spans all entries and both spellings, so a plain ASCII domain, or one whose
        // Unicode form was just replaced, gives a single line.
        for (const std::string* form : {&domain.ascii, &domain.unicode}) {
            if (written.insert(*form).second) {
                AppendFilterLine(result.bytes, format, *form);
            }
        }
    }
    return result;
}

FileContent FormattedWhitelist::Content() const {
    return format == WhitelistFormat::Twexlist ? FileContent::LinesWithCrLf(entries)
                                               : FileContent(bytes);
}

}  // namespace contacts
