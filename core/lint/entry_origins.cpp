/*
 * Reads contact lists again, line by line, to trace whitelist entries back to the lines that yield
 * them. A line's entry is derived with EntryFromLine and compared as a string; ExplainEntry also
 * compares the ASCII form of the domain, so that a line written differently is found too. The two
 * Find functions read through ReadNumberedListLines, ExplainEntry through
 * ReadNumberedListLinesOrThrow, so only the latter stops at an unreadable list.
 */
#include "core/lint/entry_origins.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/files/file_io.h"
#include "core/lists/contact_folder.h"
#include "core/lists/line_reader.h"
#include "core/messages.h"
#include "core/text/text_codec.h"
#include "core/whitelist/filter_domain.h"
#include "core/whitelist/whitelist_entry.h"

namespace core {

std::map<std::string, std::vector<LineOrigin>> FindEntryOrigins(
    const std::vector<std::string>& paths, const std::set<std::string, std::less<>>& entries) {
    std::map<std::string, std::vector<LineOrigin>> origins;
    std::string entry;
    for (const std::string& path : paths) {
        ReadNumberedListLines(path, [&](std::string_view line, std::size_t number) {
            if (EntryFromLine(line, entry) && entries.contains(entry)) {
                origins[entry].push_back({path, number, std::string(line)});
            }
        });
    }
    return origins;
}

std::map<std::string, std::vector<LineOrigin>> FindDistinctEntryLines(
    const std::vector<std::string>& paths, const std::set<std::string, std::less<>>& entries) {
    // Lets texts be searched with a string_view without building a std::string for each line; both
    // this hash and std::equal_to<> must be transparent for that.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    // origins keeps the order in which lines were found, texts only answers whether a text was
    // seen before.
    struct Lines {
        std::vector<LineOrigin> origins;
        std::unordered_set<std::string, TextHash, std::equal_to<>> texts;
    };
    std::unordered_map<std::string, Lines> found;
    // Each wanted entry gets its slot before reading, so one lookup per line also tells whether
    // its entry was asked for.
    for (const std::string& entry : entries) {
        found.try_emplace(entry);
    }
    std::string entry;
    for (const std::string& path : paths) {
        ReadNumberedListLines(path, [&](std::string_view line, std::size_t number) {
            if (!EntryFromLine(line, entry)) {
                return;
            }
            const auto lines = found.find(entry);
            if (lines != found.end() && !lines->second.texts.contains(line)) {
                lines->second.texts.emplace(line);
                lines->second.origins.push_back({path, number, std::string(line)});
            }
        });
    }
    std::map<std::string, std::vector<LineOrigin>> origins;
    for (auto& [key, lines] : found) {
        // Entries without a line are left out, so a key in the result has at least one origin, as
        // in FindEntryOrigins.
        if (!lines.origins.empty()) {
            origins.emplace(key, std::move(lines.origins));
        }
    }
    return origins;
}

std::string EntryForQuery(std::string_view query) {
    std::string entry;
    if (query.find('@') != std::string_view::npos) {
        EntryFromLine(query, entry);
    } else {
        EntryFromLine("*@" + std::string(query), entry);
    }
    return entry;
}

namespace {

// Cheap test before the costlier DomainOfEntry: an A-label or non-ASCII bytes hint at a domain
// that can be written in another form.
bool MayBeInternational(std::string_view entry) {
    return entry.find("xn--") != std::string_view::npos || !IsAscii(entry);
}

// The 2 is the length of "*@". For "*@ a.de" the trimmed domain has 4 bytes, not 7 - 2 = 5, so the
// answer is true. The size test keeps the subtraction from wrapping around.
bool HasSpacesAroundDomain(std::string_view entry) {
    return entry.size() > 2 && TrimmedDomainPart(entry).size() != entry.size() - 2;
}

}  // namespace

// The result is a view into line and must not outlive it.
std::string_view ImportedOrigin(std::string_view line) {
    return line.starts_with(messages::source::kOriginComment) ? line.substr(2) : std::string_view();
}

std::vector<ExplainingLine> ExplainEntry(const std::vector<std::string>& paths,
                                         const std::string& entry) {
    const FilterDomain target = DomainOfEntry(entry);
    // Other forms of a valid domain: international ones, and the domain with spaces around it.
    const bool lookForOtherForms = target.problem.empty();
    // DomainOfEntry runs once per distinct entry over all lists, as the same entry may stand on
    // many lines.
    std::unordered_map<std::string, std::string> asciiOf;
    std::vector<ExplainingLine> lines;
    std::string lineEntry;
    std::string importedFrom;
    for (const std::string& path : paths) {
        if (!IsContactListEntry(path)) {
            continue;
        }
        // Without this, an origin comment on the last line of one list would be credited to the
        // first line of the next.
        importedFrom.clear();
        ReadNumberedListLinesOrThrow(path, [&](std::string_view line, std::size_t number) {
            const std::string above = std::exchange(importedFrom, ImportedOrigin(line));
            if (!EntryFromLine(line, lineEntry)) {
                return;
            }
            if (lineEntry == entry) {
                lines.push_back({{path, number, std::string(line)}, lineEntry, true, above});
                return;
            }
            if (!lookForOtherForms ||
                (!MayBeInternational(lineEntry) && !HasSpacesAroundDomain(lineEntry))) {
                return;
            }
            auto found = asciiOf.find(lineEntry);
            if (found == asciiOf.end()) {
                found = asciiOf.emplace(lineEntry, DomainOfEntry(lineEntry).ascii).first;
            }
            if (found->second == target.ascii) {
                lines.push_back({{path, number, std::string(line)}, lineEntry, false, above});
            }
        });
    }
    return lines;
}

}  // namespace core
