#include "core/whitelist/whitelist_format.h"

#include <unordered_set>
#include <utility>

#include "core/text/line_format.h"
#include "core/whitelist/filter_domain.h"

namespace core {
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

namespace {

constexpr std::pair<WhitelistFormat, std::string_view> kFormatNames[] = {
    {WhitelistFormat::Twexlist, "twexlist"},
    {WhitelistFormat::Postfix, "postfix"},
    {WhitelistFormat::Exim, "exim"},
    {WhitelistFormat::Rspamd, "rspamd"},
};

}  // namespace

std::optional<WhitelistFormat> WhitelistFormatNamed(std::string_view name) {
    for (const auto& [format, formatName] : kFormatNames) {
        if (name == formatName) {
            return format;
        }
    }
    return std::nullopt;
}

std::string_view WhitelistFormatName(WhitelistFormat format) {
    for (const auto& [known, name] : kFormatNames) {
        if (known == format) {
            return name;
        }
    }
    return {};
}

std::optional<WhitelistFormat> WhitelistFormatOfFile(std::string_view bytes) {
    // A byte-order mark an editor put in front says nothing of the format.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    const std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos || end == 0) {
        return std::nullopt;
    }
    const std::string_view line = bytes.substr(0, end);
    if (line.ends_with(" OK")) {
        return WhitelistFormat::Postfix;
    }
    if (!line.starts_with("*@")) {
        return WhitelistFormat::Rspamd;
    }
    return line.ends_with('\r') ? WhitelistFormat::Twexlist : WhitelistFormat::Exim;
}

FormattedWhitelist FormatWhitelist(std::span<const std::string_view> ordered,
                                   WhitelistFormat format) {
    FormattedWhitelist result;
    result.format = format;
    if (format == WhitelistFormat::Twexlist) {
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
            std::string folded = FullCaseFold(domain.unicode);
            if (folded != domain.unicode) {
                result.folded.push_back(
                    {std::string(entry), domain.unicode, std::move(folded), domain.ascii});
                domain.unicode = domain.ascii;  // an exemption for another domain is worse
            }
        }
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

}  // namespace core
