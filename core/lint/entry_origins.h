#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace core {

/// A contact list line, by file and 1-based line number.
struct LineOrigin {
    std::string path;
    std::size_t line;
    std::string text;
};

/// For each of entries, every contact list line among paths that yields it, in the order of
/// paths and lines. Lists that cannot be read are passed over: this only explains a result.
std::map<std::string, std::vector<LineOrigin>> FindEntryOrigins(
    const std::vector<std::string>& paths, const std::set<std::string, std::less<>>& entries);

/// For each of entries, the distinct lines among paths that yield it, each once with the first
/// place it stands, in the order of paths and lines. One pass that keeps only new texts, for
/// entries whose lines repeat by the thousand; lists that cannot be read are passed over.
std::map<std::string, std::vector<LineOrigin>> FindDistinctEntryLines(
    const std::vector<std::string>& paths, const std::set<std::string, std::less<>>& entries);

/// The whitelist entry a question stands for, derived as from a contact list line: an address
/// ("info@Example.com") or an entry ("*@example.com") as it is, a bare domain ("example.com")
/// as "*@" + domain.
std::string EntryForQuery(std::string_view query);

/// A contact list line that explains an entry: it yields the entry itself, or (sameEntry false)
/// another entry for the same domain in the other IDN form, encoding or case, or with spaces
/// around it. importedFrom is where an imported address came from ("Herkunft: ..."), from the
/// comment line above it.
struct ExplainingLine {
    LineOrigin origin;
    std::string entry;
    bool sameEntry;
    std::string importedFrom;
};

/// The text an import's origin comment gives ("Herkunft: ..."), or empty for any other line.
std::string_view ImportedOrigin(std::string_view line);

/// Every line among paths that explains entry, in the order of paths and lines. A list that
/// cannot be read fails with its German message.
std::vector<ExplainingLine> ExplainEntry(const std::vector<std::string>& paths,
                                         const std::string& entry);

}  // namespace core
