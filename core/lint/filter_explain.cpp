/*
 * Explains which contact list lines stand behind an address or domain in a mail filter table.
 * ParseQuery turns the text into entry, domain and local part; ExplainFilterLine then reads the
 * lists once, keeps the lines of the same domain and lets FilterRuleOf decide how each is treated.
 * Whether a shared provider's "*@" line is narrowed or left out depends on address lines that may
 * come later, so those lines are noted by index and get their reason after the last list.
 */
#include "core/lint/filter_explain.h"

#include <optional>
#include <unordered_map>

#include "core/lists/contact_folder.h"
#include "core/lists/line_reader.h"
#include "core/messages.h"
#include "core/text/quoted_text.h"
#include "core/user_error.h"
#include "core/whitelist/filter_domain.h"
#include "core/whitelist/provider_address.h"
#include "core/whitelist/shared_providers.h"
#include "core/whitelist/whitelist_entry.h"

namespace core {
namespace {

// Strips spaces and tabs only. In " a.de " the first other byte is at 1 and the last at 4, so 4 -
// 1 + 1 = 4 bytes stay. Blank text returns early because substr would throw for npos.
std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The query taken apart: the entry it stands for, its domain, and its address's local part.
struct Query {
    std::string entry;
    FilterDomain domain;
    std::optional<LocalPart> local;
};

// The local part is taken from the text itself, since the entry "*@a.de" no longer tells which
// address was asked for.
Query ParseQuery(std::string_view text) {
    text = Trimmed(text);
    Query query;
    query.entry = EntryForQuery(text);
    query.domain = DomainOfEntry(query.entry);
    query.local = LocalPartOfLine(text);
    return query;
}

}  // namespace

FilterExplanation ExplainFilterLine(const std::vector<std::string>& paths, std::string_view text,
                                    WhitelistFormat format, const SharedProviders& providers) {
    const Query query = ParseQuery(text);
    // An invalid domain has no ASCII form to compare by, so such a query is matched by its entry
    // string alone, and each hit carries the domain's problem as its reason.
    const bool valid = query.domain.problem.empty();
    FilterExplanation explanation;
    explanation.domain = query.domain.ascii;
    // Caches DomainOfEntry per distinct entry, over all lists.
    std::unordered_map<std::string, FilterDomain> domains;
    std::vector<FoldedForm> folded;
    std::vector<std::size_t> patternLines;  // of a shared provider, decided at the end
    // Becomes true with any valid address line of the provider, even one of an address that was
    // not asked for.
    bool providerHasAddress = false;
    std::string entry;
    for (const std::string& path : paths) {
        // Passes over folders and missing paths. A link that leads nowhere goes on to the reader,
        // whose error then names it.
        if (!IsContactListEntry(path)) {
            continue;
        }
        ReadNumberedListLinesOrThrow(path, [&](std::string_view line, std::size_t number) {
            if (!EntryFromLine(line, entry)) {
                return;
            }
            FilterLineExplanation item{{path, number, std::string(line)}, {}, {}};
            if (!valid) {
                if (entry == query.entry) {
                    item.leftOut = LeftOutMessage(
                        {entry, query.domain.problem, LeftOut::InvalidDomain, "", std::nullopt});
                    explanation.lines.push_back(std::move(item));
                }
                return;
            }
            auto found = domains.find(entry);
            if (found == domains.end()) {
                found = domains.emplace(entry, DomainOfEntry(entry)).first;
            }
            const FilterDomain& domain = found->second;
            // Comparing ASCII forms lets a query in Unicode find a line written as an A-label, and
            // the reverse.
            if (!domain.problem.empty() || domain.ascii != query.domain.ascii) {
                return;
            }
            switch (FilterRuleOf(domain, providers)) {
                case FilterRule::PublicSuffix:
                    item.leftOut = LeftOutMessage(
                        {entry, "", LeftOut::PublicSuffix, domain.unicode, std::nullopt});
                    break;
                case FilterRule::Domain:
                    for (const std::string& key :
                         FilterKeys(format, domain, nullptr, entry, folded)) {
                        item.tableLines.push_back(TableLine(format, key));
                    }
                    // A line counts as a match only when it gives a table line; FilterKeys may
                    // return no key.
                    explanation.matched = explanation.matched || !item.tableLines.empty();
                    break;
                case FilterRule::SharedProvider: {
                    const std::optional<LocalPart> local = LocalPartOfLine(line);
                    if (!local) {
                        // This is the index the item gets from the push_back after the switch,
                        // which the break leads to. Lines are only appended, so it stays right,
                        // while a pointer could be invalidated when the vector grows.
                        patternLines.push_back(explanation.lines.size());
                        break;
                    }
                    if (!local->valid) {
                        item.leftOut = LeftOutMessage(
                            {entry, "", LeftOut::InvalidAddress, domain.unicode, item.origin});
                    } else {
                        // Set before the comparison below, because another address's line, though
                        // not shown, still changes the reason given for the "*@" lines.
                        providerHasAddress = true;
                        if (query.local && query.local->text != local->text) {
                            return;  // another address's line
                        }
                        for (const std::string& key :
                             FilterKeys(format, domain, &local->text, entry, folded)) {
                            item.tableLines.push_back(TableLine(format, key));
                        }
                        // For a bare domain the address lines are shown, but they are no match, as
                        // the query names none of these addresses.
                        explanation.matched =
                            explanation.matched || (query.local && !item.tableLines.empty());
                    }
                    break;
                }
            }
            explanation.lines.push_back(std::move(item));
        });
    }
    for (const std::size_t index : patternLines) {
        FilterLineExplanation& item = explanation.lines[index];
        std::string patternEntry;
        // The entry is derived again from the kept text, since the buffer used during reading has
        // been overwritten by later lines.
        EntryFromLine(item.origin.text, patternEntry);
        item.leftOut = providerHasAddress
                           ? FormatMessage(messages::filter::kProviderPatternNarrowed,
                                           {QuotedExcerpt(patternEntry), query.domain.unicode})
                           : LeftOutMessage({patternEntry, "", LeftOut::ProviderWithoutAddress,
                                             query.domain.unicode, std::nullopt});
    }
    return explanation;
}

}  // namespace core
