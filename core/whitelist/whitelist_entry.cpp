#include "core/whitelist/whitelist_entry.h"

namespace core {

void AppendAsciiLowercased(std::string_view text, std::string& out) {
    const std::size_t start = out.size();
    out.append(text);
    for (auto it = out.begin() + static_cast<std::ptrdiff_t>(start); it != out.end(); ++it) {
        if (*it >= 'A' && *it <= 'Z') {
            *it = static_cast<char>(*it - 'A' + 'a');
        }
    }
}

bool EntryFromLine(std::string_view line, std::string& entry) {
    entry.clear();
    if (line.starts_with("*@")) {
        AppendAsciiLowercased(line, entry);
        return true;
    }
    const std::size_t at = line.find('@');
    if (at == std::string_view::npos) {
        return false;
    }
    entry.push_back('*');
    AppendAsciiLowercased(line.substr(at, kMaxEntryTail), entry);
    return true;
}

bool EntryIsCut(std::string_view line) {
    if (line.starts_with("*@")) {
        return false;
    }
    const std::size_t at = line.find('@');
    return at != std::string_view::npos && line.size() - at > kMaxEntryTail;
}

}  // namespace core
