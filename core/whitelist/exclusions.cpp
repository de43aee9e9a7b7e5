/*
 * Reads exclusion lines from a contact folder and removes what they cover from found addresses,
 * list texts and whitelist entries. A line beginning "*@" excludes by the entry made from it,
 * another line excludes one address; a lookup returns the line responsible, so that a removal can
 * be traced to its file and line number. Lookups must normalize text as Add did, or they miss.
 * With no exclusions the filters hand their input back unchanged.
 */
#include "core/whitelist/exclusions.h"

#include <set>

#include "core/lists/contact_folder.h"
#include "core/lists/line_reader.h"
#include "core/whitelist/whitelist_entry.h"

namespace core {
namespace {

constexpr std::string_view kExclusionExtension = ".ausschluss";

std::string_view Trimmed(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) {
        return {};
    }
    // A non-blank character exists here, so the second search succeeds as well. For " ab " begin
    // is 1 and the last is 2, giving a length of 2.
    return text.substr(begin, text.find_last_not_of(" \t") + 1 - begin);
}

std::string AsciiLowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        // Bytes from 0x80 up stay as they are, so letters beyond ASCII still compare by case. The
        // result does not depend on the locale.
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return lowered;
}

}  // namespace

Exclusions Exclusions::ReadFrom(const std::string& contactFolder) {
    Exclusions exclusions;
    for (const std::string& name : ListFilesEndingIn(contactFolder, kExclusionExtension)) {
        const std::string path = ContactListPath(contactFolder, name);
        ReadNumberedListLinesOrThrow(path, [&](std::string_view line, std::size_t number) {
            exclusions.Add(line, path, number);
        });
    }
    return exclusions;
}

void Exclusions::Add(std::string_view line, const std::string& path, std::size_t number) {
    std::string entry;
    const std::string_view text = Trimmed(line);
    // Lines starting with '#' or ';' are skipped, as are those from which no entry can be made,
    // blank or not.
    if (text.starts_with('#') || text.starts_with(';') || !EntryFromLine(text, entry)) {
        return;
    }
    // Keeps the line as it was read, before trimming, together with its place.
    ExclusionLine where{path, number, std::string(line)};
    if (text.starts_with("*@")) {
        // try_emplace keeps the first line for a key, so a duplicate further on does not change
        // which place is reported.
        domains_.try_emplace(std::move(entry), std::move(where));
    } else {
        addresses_.try_emplace(AsciiLowered(text), std::move(where));
    }
}

// The result points into this object, so it must not be used after the object is gone; null means
// not excluded.
const ExclusionLine* Exclusions::OfDomain(std::string_view entry) const {
    const auto found = domains_.find(std::string(entry));
    return found == domains_.end() ? nullptr : &found->second;
}

const ExclusionLine* Exclusions::OfAddress(std::string_view address) const {
    const std::string_view text = Trimmed(address);
    std::string entry;
    if (!EntryFromLine(text, entry)) {
        return nullptr;
    }
    // The domain is asked first: where both a domain line and an address line match, the domain
    // line is the one reported.
    if (const ExclusionLine* domain = OfDomain(entry)) {
        return domain;
    }
    const auto found = addresses_.find(AsciiLowered(text));
    return found == addresses_.end() ? nullptr : &found->second;
}

const ExclusionLine* Exclusions::OfContactLine(std::string_view line) const {
    std::string entry;
    if (!EntryFromLine(line, entry)) {
        return nullptr;
    }
    // An excluded address does not cover a "*@" line; only a domain exclusion does. An address
    // line is covered by either.
    return Trimmed(line).starts_with("*@") ? OfDomain(entry) : OfAddress(line);
}

std::vector<std::string> Exclusions::AddressEntries() const {
    // The set merges addresses that lead to the same entry and returns the entries sorted.
    std::set<std::string> entries;
    std::string entry;
    for (const auto& [address, where] : addresses_) {
        if (EntryFromLine(address, entry)) {
            entries.insert(entry);
        }
    }
    return {entries.begin(), entries.end()};
}

void DropExcluded(SourceReading& reading, const Exclusions& exclusions) {
    if (exclusions.empty()) {
        return;
    }
    // Adds to the count, so that dropping from the same reading more than once sums up.
    reading.excluded += std::erase_if(reading.addresses, [&exclusions](const FoundAddress& found) {
        return exclusions.OfAddress(found.address) != nullptr;
    });
}

std::size_t DropExcludedLines(std::string& list, const Exclusions& exclusions) {
    if (exclusions.empty()) {
        return 0;
    }
    std::string kept;
    std::size_t dropped = 0;
    std::string_view rest = list;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view withBreak = rest.substr(0, end == std::string_view::npos ? end : end + 1);
        std::string_view line = withBreak.substr(0, withBreak.find_first_of("\r\n"));
        if (exclusions.OfContactLine(line) != nullptr) {
            ++dropped;
        } else {
            kept += withBreak;
        }
        rest.remove_prefix(withBreak.size());
    }
    list = std::move(kept);
    return dropped;
}

std::string ExclusionPlace(const ExclusionLine& line) {
    return line.path + ":" + std::to_string(line.line);
}

std::vector<std::string_view> WithoutExcluded(std::span<const std::string_view> ordered,
                                              const Exclusions& exclusions,
                                              const EntryLines& linesOf,
                                              std::vector<ExcludedEntry>& removed) {
    if (exclusions.empty()) {
        return {ordered.begin(), ordered.end()};
    }
    // An excluded address takes its domain's entry only when no other line gives it.
    std::set<std::string, std::less<>> askAbout;
    for (std::string& entry : exclusions.AddressEntries()) {
        // An entry excluded as a domain is removed in the last loop anyway, so its lines need not
        // be looked up.
        if (exclusions.OfDomain(entry) == nullptr) {
            askAbout.insert(std::move(entry));
        }
    }
    std::map<std::string, const ExclusionLine*> onlyExcluded;
    // Without linesOf nobody can tell whether another line gives the entry, so only domain
    // exclusions remove entries then.
    if (!askAbout.empty() && linesOf) {
        for (const auto& [entry, lines] : linesOf(askAbout)) {
            const ExclusionLine* by = nullptr;
            for (const LineOrigin& line : lines) {
                by = exclusions.OfContactLine(line.text);
                if (by == nullptr) {
                    break;
                }
            }
            if (by != nullptr) {
                onlyExcluded.emplace(entry, by);
            }
        }
    }
    // Keeps the given order. The result views the caller's strings, which must therefore outlive
    // it.
    std::vector<std::string_view> kept;
    kept.reserve(ordered.size());
    for (const std::string_view entry : ordered) {
        const ExclusionLine* by = exclusions.OfDomain(entry);
        if (by == nullptr) {
            const auto found = onlyExcluded.find(std::string(entry));
            by = found == onlyExcluded.end() ? nullptr : found->second;
        }
        if (by == nullptr) {
            kept.push_back(entry);
        } else {
            // removed is appended to and never cleared here, so entries from an earlier call
            // remain.
            removed.push_back({std::string(entry), *by});
        }
    }
    return kept;
}

EntryLines WithoutExcludedLines(EntryLines linesOf, const Exclusions& exclusions) {
    if (exclusions.empty() || !linesOf) {
        return linesOf;
    }
    // The returned function owns linesOf but only refers to exclusions, which must live as long as
    // it is called.
    return [linesOf = std::move(linesOf), &exclusions](
               const std::set<std::string, std::less<>>& entries) {
        auto found = linesOf(entries);
        for (auto& [entry, lines] : found) {
            // An entry that loses all its lines stays in the result with an empty list.
            std::erase_if(lines, [&exclusions](const LineOrigin& line) {
                return exclusions.OfContactLine(line.text) != nullptr;
            });
        }
        return found;
    };
}

}  // namespace core
