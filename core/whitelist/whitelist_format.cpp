#include "core/whitelist/whitelist_format.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <utility>

#include "core/messages.h"
#include "core/text/line_format.h"
#include "core/text/quoted_text.h"
#include "core/text/text_codec.h"
#include "core/user_error.h"
#include "core/whitelist/provider_address.h"
#include "core/whitelist/provider_entries.h"
#include "core/whitelist/public_suffix.h"
#include "core/whitelist/shared_providers.h"

namespace core {
namespace {

// An entry with its domain and how the formats treat it.
struct Judged {
    std::string_view entry;
    FilterDomain domain;
    FilterRule rule = FilterRule::Domain;
};

// The addresses the lists name at each shared provider's domain (by its A-label), in the order
// of lists and lines, with the lines whose address no table may take.
struct ProviderAddresses {
    std::map<std::string, std::vector<std::string>> localParts;
    std::vector<RejectedEntry> invalid;
};

ProviderAddresses AddressesAtProviders(const std::vector<Judged>& judged,
                                       const EntryLines& linesOf) {
    ProviderAddresses addresses;
    std::set<std::string, std::less<>> entries;
    std::map<std::string_view, const FilterDomain*> domainOf;
    for (const Judged& item : judged) {
        if (item.rule == FilterRule::SharedProvider) {
            entries.emplace(item.entry);
            domainOf.emplace(item.entry, &item.domain);
        }
    }
    if (entries.empty() || !linesOf) {
        return addresses;
    }
    for (const auto& [entry, lines] : linesOf(entries)) {
        const FilterDomain& domain = *domainOf.at(entry);
        std::vector<std::string>& locals = addresses.localParts[domain.ascii];
        for (const LineOrigin& line : lines) {
            const std::optional<LocalPart> local = LocalPartOfLine(line.text);
            if (!local) {
                continue;
            }
            if (!local->valid) {
                addresses.invalid.push_back(
                    {entry, "", LeftOut::InvalidAddress, domain.unicode, line});
            } else if (std::find(locals.begin(), locals.end(), local->text) == locals.end()) {
                locals.push_back(local->text);
            }
        }
    }
    return addresses;
}

}  // namespace

std::string TableLine(WhitelistFormat format, std::string_view key) {
    switch (format) {
        case WhitelistFormat::Postfix:
            return std::string(key) + " OK";
        case WhitelistFormat::Exim:
            // lsearch*@ looks an address up as it is, a domain as "*@domain".
            return key.find('@') == std::string_view::npos ? "*@" + std::string(key)
                                                           : std::string(key);
        default:
            return std::string(key);
    }
}

FilterRule FilterRuleOf(const FilterDomain& domain, const SharedProviders& providers) {
    if (IsPublicSuffix(domain.ascii)) {
        return FilterRule::PublicSuffix;
    }
    return providers.Contains(domain.ascii) ? FilterRule::SharedProvider : FilterRule::Domain;
}

std::vector<std::string> FilterKeys(WhitelistFormat format, const FilterDomain& domain,
                                    const std::string* local, const std::string& entry,
                                    std::vector<FoldedForm>& folded) {
    const std::string prefix = local != nullptr ? *local + '@' : std::string();
    std::vector<std::string> keys{prefix + domain.ascii};
    if (domain.unicode == domain.ascii && IsAscii(prefix)) {
        return keys;
    }
    std::string unicode = prefix + domain.unicode;
    if (format == WhitelistFormat::Postfix) {
        // An exemption for another name is worse than none.
        std::vector<std::pair<std::string, std::string>> dropped;
        for (std::string* key : {&keys.front(), &unicode}) {
            std::string foldedKey = FullCaseFold(*key);
            if (foldedKey != *key) {
                if (dropped.empty() || dropped.back().first != *key) {
                    dropped.emplace_back(*key, std::move(foldedKey));
                }
                key->clear();
            }
        }
        std::erase(keys, std::string());
        for (auto& [form, foldedForm] : dropped) {
            folded.push_back({entry, std::move(form), std::move(foldedForm),
                              keys.empty() ? std::string() : keys.front()});
        }
    }
    if (!unicode.empty() && (keys.empty() || unicode != keys.front())) {
        keys.push_back(std::move(unicode));
    }
    return keys;
}

std::string ProviderAddressOnlyMessage(std::string_view line, std::string_view entry,
                                       std::string_view domain) {
    const std::string pattern = QuotedExcerpt(entry);
    return FormatMessage(messages::filter::kProviderAddressOnly,
                         {QuotedExcerpt(line), std::string(domain), pattern, pattern});
}

std::string LeftOutMessage(const RejectedEntry& rejected) {
    namespace filter = messages::filter;
    const std::string entry = QuotedExcerpt(rejected.entry);
    switch (rejected.reason) {
        case LeftOut::InvalidDomain:
            return FormatMessage(filter::kInvalidDomain, {entry, rejected.problem});
        case LeftOut::PublicSuffix:
            return FormatMessage(filter::kPublicSuffix, {entry, rejected.domain});
        case LeftOut::ProviderWithoutAddress:
            return FormatMessage(filter::kProviderWithoutAddress, {entry, rejected.domain});
        case LeftOut::InvalidAddress:
            return FormatMessage(
                filter::kInvalidAddress,
                {QuotedExcerpt(rejected.origin ? rejected.origin->text : ""), rejected.domain});
        case LeftOut::ProviderAddressOnly:
            return ProviderAddressOnlyMessage(rejected.origin ? rejected.origin->text : "",
                                              rejected.entry, rejected.domain);
    }
    return entry;
}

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
                                   WhitelistFormat format, const FilterSources& sources) {
    FormattedWhitelist result;
    result.format = format;
    const SharedProviders& providers =
        sources.providers != nullptr ? *sources.providers : SharedProviders::Installed();
    if (format == WhitelistFormat::Twexlist) {
        ProviderEntrySplit split =
            LeaveOutProviderAddressEntries(ordered, providers, sources.linesOf);
        if (split.rejected.empty()) {
            result.entries = ordered;
            return result;
        }
        result.kept = std::move(split.kept);
        result.entries = result.kept;  // a moved vector keeps its buffer, so this stays valid
        result.rejected = std::move(split.rejected);
        return result;
    }
    std::vector<Judged> judged;
    judged.reserve(ordered.size());
    for (const std::string_view entry : ordered) {
        FilterDomain domain = DomainOfEntry(entry);
        if (!domain.problem.empty()) {
            result.rejected.push_back({std::string(entry), std::move(domain.problem),
                                       LeftOut::InvalidDomain, "", std::nullopt});
            continue;
        }
        const FilterRule rule = FilterRuleOf(domain, providers);
        if (rule == FilterRule::PublicSuffix) {
            result.rejected.push_back(
                {std::string(entry), "", LeftOut::PublicSuffix, domain.unicode, std::nullopt});
            continue;
        }
        judged.push_back({entry, std::move(domain), rule});
    }
    ProviderAddresses addresses = AddressesAtProviders(judged, sources.linesOf);
    std::unordered_set<std::string> written;
    const auto write = [&](const std::vector<std::string>& keys) {
        for (const std::string& key : keys) {
            if (written.insert(key).second) {
                result.bytes += TableLine(format, key);
                result.bytes += '\n';
            }
        }
    };
    for (const Judged& item : judged) {
        const std::string entry(item.entry);
        if (item.rule == FilterRule::Domain) {
            write(FilterKeys(format, item.domain, nullptr, entry, result.folded));
            continue;
        }
        const auto locals = addresses.localParts.find(item.domain.ascii);
        if (locals == addresses.localParts.end() || locals->second.empty()) {
            result.rejected.push_back(
                {entry, "", LeftOut::ProviderWithoutAddress, item.domain.unicode, std::nullopt});
            continue;
        }
        for (const std::string& local : locals->second) {
            write(FilterKeys(format, item.domain, &local, entry, result.folded));
        }
    }
    std::move(addresses.invalid.begin(), addresses.invalid.end(),
              std::back_inserter(result.rejected));
    return result;
}

FileContent FormattedWhitelist::Content() const {
    return format == WhitelistFormat::Twexlist ? FileContent::LinesWithCrLf(entries)
                                               : FileContent(bytes);
}

}  // namespace core
