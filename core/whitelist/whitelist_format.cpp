#include "core/whitelist/whitelist_format.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/fast/hash_slots.h"
#include "core/messages.h"
#include "core/text/line_format.h"
#include "core/text/quoted_text.h"
#include "core/text/text_codec.h"
#include "core/user_error.h"
#include "core/whitelist/provider_address.h"
#include "core/whitelist/provider_entries.h"
#include "core/whitelist/public_suffix.h"
#include "core/whitelist/shared_providers.h"
#include "core/whitelist/whitelist_entry.h"

namespace core {
namespace {

// An entry of a shared mail provider, written where it stands in list order once the lists
// have told the addresses there: at offset of the table's other lines, before the forms
// folded from foldedAt on.
struct ProviderEntry {
    std::string_view entry;
    FilterDomain domain;
    std::size_t offset = 0;
    std::size_t foldedAt = 0;
};

// The addresses the lists name at each shared provider's domain (by its A-label), in the order
// of lists and lines, with the lines whose address no table may take.
struct ProviderAddresses {
    std::map<std::string, std::vector<std::string>> localParts;
    std::vector<RejectedEntry> invalid;
};

ProviderAddresses AddressesAtProviders(const std::vector<ProviderEntry>& providerEntries,
                                       const EntryLines& linesOf) {
    ProviderAddresses addresses;
    std::set<std::string, std::less<>> entries;
    std::map<std::string_view, const FilterDomain*> domainOf;
    for (const ProviderEntry& item : providerEntries) {
        entries.emplace(item.entry);
        domainOf.emplace(item.entry, &item.domain);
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

// Appends the line of key (without its line end) to line; returns where key stands in it.
template <typename Text>
std::size_t AppendTableLine(WhitelistFormat format, std::string_view key, Text& line) {
    // lsearch*@ looks an address up as it is, a domain as "*@domain".
    if (format == WhitelistFormat::Exim && key.find('@') == std::string_view::npos) {
        line += "*@";
    }
    const std::size_t at = line.size();
    line += key;
    if (format == WhitelistFormat::Postfix) {
        line += " OK";
    }
    return at;
}

// The lines of a table in bytes, each key once. A key is found again where it stands in the
// bytes, so that a million keys cost a few bytes each beside their lines, not a string each.
template <typename Text>
class TableLines {
public:
    TableLines(WhitelistFormat format, Text& bytes) : format_(format), bytes_(bytes) {}

    /// Room for the lines of entries, so that neither the bytes nor the index are copied while
    /// they grow: each entry gives a key or two, about as long as it is. Pages of the bytes that
    /// are never written are never taken.
    void Reserve(std::span<const std::string_view> entries) {
        std::size_t size = 0;
        for (const std::string_view entry : entries) {
            size += entry.size();
        }
        bytes_.reserve(2 * size + 2 * entries.size() * sizeof(" OK\n"));
        places_.reserve(entries.size());
        slots_.Reserve(entries.size());
    }

    void Write(std::string_view key) {
        const std::uint32_t hash = HashSlots::HashOf(key);
        slots_.Reserve(places_.size() + 1);
        const HashSlots::Probe probe =
            slots_.Find(hash, [this, key](std::uint32_t number) { return KeyAt(number) == key; });
        if (probe.found) {
            return;
        }
        // A key is a domain (at most 253 bytes) or an address there.
        places_.push_back(
            {AppendTableLine(format_, key, bytes_), static_cast<std::uint32_t>(key.size())});
        bytes_ += '\n';
        slots_.Take(probe.slot, hash, places_.size() - 1);
    }

private:
#pragma pack(push, 4)
    struct Place {
        std::uint64_t offset;
        std::uint32_t size;
    };
#pragma pack(pop)

    std::string_view KeyAt(std::uint32_t number) const {
        return std::string_view(bytes_).substr(places_[number].offset, places_[number].size);
    }

    WhitelistFormat format_;
    Text& bytes_;
    HugeVector<Place> places_;
    HashSlots slots_;
};

}  // namespace

std::string TableLine(WhitelistFormat format, std::string_view key) {
    std::string line;
    AppendTableLine(format, key, line);
    return line;
}

FilterRule FilterRuleOf(const FilterDomain& domain, const SharedProviders& providers) {
    return FilterRuleOf(domain.ascii, providers);
}

FilterRule FilterRuleOf(std::string_view ascii, const SharedProviders& providers) {
    if (IsPublicSuffix(ascii)) {
        return FilterRule::PublicSuffix;
    }
    return providers.Contains(ascii) ? FilterRule::SharedProvider : FilterRule::Domain;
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

namespace {

// Puts the lines of the providers' addresses where their entries stand, and their folded forms
// and remarks where the formats report them: the remarks of providers without an address after
// those of the other entries, those of invalid addresses last. A provider's keys hold an "@",
// no domain's key does, so the two never meet.
void WriteProviderEntries(const std::vector<ProviderEntry>& providerEntries,
                          ProviderAddresses addresses, FormattedWhitelist& result) {
    if (providerEntries.empty()) {
        std::move(addresses.invalid.begin(), addresses.invalid.end(),
                  std::back_inserter(result.rejected));
        return;
    }
    std::string providerBytes;
    TableLines providerLines(result.format, providerBytes);
    std::vector<std::size_t> ends;  // of each provider entry's lines in providerBytes
    std::vector<std::vector<FoldedForm>> foldedOf;
    for (const ProviderEntry& item : providerEntries) {
        std::vector<FoldedForm>& folded = foldedOf.emplace_back();
        const auto locals = addresses.localParts.find(item.domain.ascii);
        if (locals == addresses.localParts.end() || locals->second.empty()) {
            result.rejected.push_back({std::string(item.entry), "", LeftOut::ProviderWithoutAddress,
                                       item.domain.unicode, std::nullopt});
        } else {
            for (const std::string& local : locals->second) {
                for (const std::string& key : FilterKeys(result.format, item.domain, &local,
                                                         std::string(item.entry), folded)) {
                    providerLines.Write(key);
                }
            }
        }
        ends.push_back(providerBytes.size());
    }
    std::move(addresses.invalid.begin(), addresses.invalid.end(),
              std::back_inserter(result.rejected));
    HugeString bytes;
    bytes.reserve(result.bytes.size() + providerBytes.size());
    std::size_t taken = 0;
    std::size_t providerTaken = 0;
    for (std::size_t i = 0; i < providerEntries.size(); ++i) {
        bytes.append(result.bytes, taken, providerEntries[i].offset - taken);
        bytes.append(providerBytes, providerTaken, ends[i] - providerTaken);
        taken = providerEntries[i].offset;
        providerTaken = ends[i];
    }
    bytes.append(result.bytes, taken);
    result.bytes = std::move(bytes);
    for (std::size_t i = providerEntries.size(); i-- > 0;) {
        result.folded.insert(
            result.folded.begin() + static_cast<std::ptrdiff_t>(providerEntries[i].foldedAt),
            std::make_move_iterator(foldedOf[i].begin()),
            std::make_move_iterator(foldedOf[i].end()));
    }
}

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
    TableLines domainLines(format, result.bytes);
    domainLines.Reserve(ordered);
    std::vector<ProviderEntry> providerEntries;
    std::string plainDomain;
    for (const std::string_view entry : ordered) {
        // Most entries name a plain host: it is its own A-label and Unicode form.
        if (IsPlainDomainEntry(entry)) {
            plainDomain.clear();
            AppendAsciiLowercased(entry.substr(2), plainDomain);
            const FilterRule rule = FilterRuleOf(plainDomain, providers);
            if (rule == FilterRule::Domain) {
                domainLines.Write(plainDomain);
                continue;
            }
        }
        FilterDomain domain = DomainOfEntry(entry);
        if (!domain.problem.empty()) {
            result.rejected.push_back({std::string(entry), std::move(domain.problem),
                                       LeftOut::InvalidDomain, "", std::nullopt});
            continue;
        }
        switch (FilterRuleOf(domain, providers)) {
            case FilterRule::PublicSuffix:
                result.rejected.push_back(
                    {std::string(entry), "", LeftOut::PublicSuffix, domain.unicode, std::nullopt});
                break;
            case FilterRule::SharedProvider:
                providerEntries.push_back(
                    {entry, std::move(domain), result.bytes.size(), result.folded.size()});
                break;
            case FilterRule::Domain:
                for (const std::string& key :
                     FilterKeys(format, domain, nullptr, std::string(entry), result.folded)) {
                    domainLines.Write(key);
                }
        }
    }
    WriteProviderEntries(providerEntries, AddressesAtProviders(providerEntries, sources.linesOf),
                         result);
    return result;
}

FileContent FormattedWhitelist::Content() const {
    return format == WhitelistFormat::Twexlist ? FileContent::LinesWithCrLf(entries)
                                               : FileContent(bytes);
}

}  // namespace core
