#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace contacts {

/// One thing found wrong in a contact list line.
struct LintFinding {
    std::string path;
    std::size_t line;     // 1-based
    std::string kind;     // a short English key for scripts ("no-entry", "invalid-domain", ...)
    std::string message;  // German, for people
    std::string text;     // the line's bytes
};

/// Reads every contact list of paths as the whitelist run does and returns what is wrong in
/// them, sorted by path and line: lines that give nothing although they are no comment, entries
/// that are no valid domain for a mail filter, spaces around a domain, entries cut at the
/// length limit, a NUL byte that ends a list early, a list that looks like UTF-16, and entries
/// that differ only in encoding or in the case of non-ASCII letters. A list that cannot be read
/// fails with its German message.
std::vector<LintFinding> LintContactLists(const std::vector<std::string>& paths);

}  // namespace contacts
