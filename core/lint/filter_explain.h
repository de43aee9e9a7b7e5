#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/lint/entry_origins.h"
#include "core/whitelist/whitelist_format.h"

namespace core {

class SharedProviders;

/// What one contact list line gives in a mail-filter table.
struct FilterLineExplanation {
    LineOrigin origin;
    std::vector<std::string> tableLines;  // the lines it gives (without line end)
    std::string leftOut;                  // German, when it gives none: why
};

/// The contact list lines behind what a mail filter finds for a sender or domain.
struct FilterExplanation {
    std::string domain;  // the query's domain as the table writes it (A-label); empty: invalid
    std::vector<FilterLineExplanation> lines;
    /// True when a line gives a table line the filter matches for the query.
    bool matched = false;
};

/// Every line among paths whose entry has the query's domain in format, with what it gives
/// there: the table lines, or why it is left out (public suffix, shared provider, invalid
/// address). The query is an address, a domain or "*@domain", in either IDN form, spaces
/// around it trimmed. For an address at a shared provider only the lines of that address and
/// the provider's "*@" lines count; for an invalid domain the lines that yield the same entry.
/// A list that cannot be read fails with its German message.
FilterExplanation ExplainFilterLine(const std::vector<std::string>& paths, std::string_view query,
                                    WhitelistFormat format, const SharedProviders& providers);

}  // namespace core
