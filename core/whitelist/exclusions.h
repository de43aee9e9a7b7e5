#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/sources/source_reading.h"
#include "core/whitelist/whitelist_format.h"

namespace core {

/// A line of an exclusion file, by file and 1-based line number.
struct ExclusionLine {
    std::string path;
    std::size_t line = 0;
    std::string text;
};

/// "never this one": the lines of the files "*.ausschluss" in the contact folder, in the contact
/// list's line format. A "*@domain" line excludes that domain (its entry and every address
/// there), an address line that address (ASCII case ignored); other lines exclude nothing.
class Exclusions {
public:
    /// Reads every exclusion file of contactFolder; none there: nothing is excluded. A file
    /// that cannot be opened fails with its German message.
    static Exclusions ReadFrom(const std::string& contactFolder);

    /// Takes one line of an exclusion file.
    void Add(std::string_view line, const std::string& path, std::size_t number);

    bool empty() const { return domains_.empty() && addresses_.empty(); }

    /// The line that excludes the domain of entry ("*@domain"), or nothing.
    const ExclusionLine* OfDomain(std::string_view entry) const;
    /// The line that excludes address or its domain, or nothing. Spaces around it are
    /// ignored, as the derivation's "@" search does.
    const ExclusionLine* OfAddress(std::string_view address) const;
    /// The line that excludes the entry or the address a contact list line yields, or nothing.
    const ExclusionLine* OfContactLine(std::string_view line) const;
    /// The entries of the excluded addresses' domains.
    std::vector<std::string> AddressEntries() const;

private:
    std::unordered_map<std::string, ExclusionLine> domains_;    // by entry "*@domain"
    std::unordered_map<std::string, ExclusionLine> addresses_;  // by lowercased address
};

/// Takes the excluded addresses out of what an import found, counting them in excluded.
void DropExcluded(SourceReading& reading, const Exclusions& exclusions);

/// The lines of a contact list without those the exclusions name; how many went.
std::size_t DropExcludedLines(std::string& list, const Exclusions& exclusions);

/// "nie.ausschluss:3" style place of an exclusion line, with its full path.
std::string ExclusionPlace(const ExclusionLine& line);

/// An entry the exclusions took away, and the line that did.
struct ExcludedEntry {
    std::string entry;
    ExclusionLine by;
};

/// The entries of ordered (list order kept) that the exclusions leave: an excluded domain's
/// entry goes, and so does the entry of an excluded address's domain when every contact list
/// line that yields it (linesOf) is an excluded address. What went is put into removed.
std::vector<std::string_view> WithoutExcluded(std::span<const std::string_view> ordered,
                                              const Exclusions& exclusions,
                                              const EntryLines& linesOf,
                                              std::vector<ExcludedEntry>& removed);

/// linesOf without the lines of excluded addresses, for the per-address lines of the
/// mail-filter formats.
EntryLines WithoutExcludedLines(EntryLines linesOf, const Exclusions& exclusions);

}  // namespace core
