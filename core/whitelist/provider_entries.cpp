/*
 * Splits the sorted entries into those to keep and those to leave out, in three passes. The first
 * collects the providers' entries, the second asks linesOf for the lines behind them and rejects
 * an entry when none of its lines is a pattern, the third gathers the rest in the given order. The
 * views in kept point at the bytes behind ordered, which must outlive the result.
 */
#include "core/whitelist/provider_entries.h"

#include <algorithm>
#include <set>
#include <string>

#include "core/whitelist/filter_domain.h"
#include "core/whitelist/shared_providers.h"

namespace core {

bool IsPatternLine(std::string_view line) { return line.starts_with("*@"); }

ProviderEntrySplit LeaveOutProviderAddressEntries(std::span<const std::string_view> ordered,
                                                  const SharedProviders& providers,
                                                  const EntryLines& linesOf) {
    ProviderEntrySplit split;
    // A hash lookup per entry: the lines are read again only for the few provider entries.
    std::set<std::string, std::less<>> candidates;
    if (linesOf) {
        for (const std::string_view entry : ordered) {
            // Drops the "*@" before the domain; an entry shorter than two bytes would make substr
            // throw.
            if (providers.Contains(entry.substr(2))) {
                candidates.emplace(entry);
            }
        }
    }
    // With nothing left out, kept stays empty too, and the caller goes on with ordered itself.
    if (candidates.empty()) {
        return split;
    }
    std::set<std::string, std::less<>> leftOut;
    for (const auto& [entry, lines] : linesOf(candidates)) {
        if (std::any_of(lines.begin(), lines.end(),
                        [](const LineOrigin& line) { return IsPatternLine(line.text); })) {
            continue;
        }
        const std::string domain = DomainOfEntry(entry).unicode;
        for (const LineOrigin& line : lines) {
            split.rejected.push_back({entry, "", LeftOut::ProviderAddressOnly, domain, line});
        }
        leftOut.insert(entry);
    }
    if (leftOut.empty()) {
        return split;
    }
    split.kept.reserve(ordered.size() - leftOut.size());
    for (const std::string_view entry : ordered) {
        if (!leftOut.contains(entry)) {
            split.kept.push_back(entry);
        }
    }
    return split;
}

}  // namespace core
