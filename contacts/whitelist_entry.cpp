/*
 * Turns a contact line into a wildcard entry for everything from its first '@', lowercasing ASCII
 * letters only, and tells whether that shortened the line. Both functions must apply the same
 * rules.
 */
#include "contacts/whitelist_entry.h"

namespace contacts {
namespace {

void AppendLowercased(std::string_view text, std::string& out) {
    for (const char c : text) {
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
}

}  // namespace

bool EntryFromLine(std::string_view line, std::string& entry) {
    entry.clear();
    if (line.starts_with("*@")) {
        AppendLowercased(line, entry);
        return true;
    }
    const std::size_t at = line.find('@');
    if (at == std::string_view::npos) {
        return false;
    }
    entry.push_back('*');
    AppendLowercased(line.substr(at, kMaxEntryTail), entry);
    return true;
}

bool EntryIsCut(std::string_view line) {
    if (line.starts_with("*@")) {
        return false;
    }
    const std::size_t at = line.find('@');
    return at != std::string_view::npos && line.size() - at > kMaxEntryTail;
}

}  // namespace contacts
