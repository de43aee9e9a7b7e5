#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace contacts {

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

}  // namespace contacts
