#pragma once

#include <string>
#include <string_view>

namespace core {

/// True when name is the field name wanted, compared without ASCII case.
inline bool IsFieldName(std::string_view name, std::string_view wanted) {
    if (name.size() != wanted.size()) {
        return false;
    }
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (lower(name[i]) != lower(wanted[i])) {
            return false;
        }
    }
    return true;
}

/// True for a field name as RFC 5322 has it: printable ASCII but the colon, at least one.
inline bool IsFieldNameText(std::string_view name) {
    for (const char c : name) {
        if (c <= ' ' || c > '~') {
            return false;
        }
    }
    return !name.empty();
}

/// Calls onField(name, value) for every field of a message's header block (up to its first
/// empty line), in order, duplicates included: each line that starts with a space or a tab
/// continues the field before it (unfolded: the line break goes, the white space stays), CR LF
/// and LF both end a line, white space before the colon is dropped, and a line without a colon
/// or with a name of other characters is no field.
template <typename OnField>
void ForEachHeaderField(std::string_view block, OnField&& onField) {
    std::string_view name;
    std::string_view value;  // where the value lies in block, while it has one line
    std::string folded;      // the unfolded value of a field of more lines
    bool inField = false;
    bool isFolded = false;
    const auto hand = [&] {
        if (inField) {
            onField(name, isFolded ? std::string_view(folded) : value);
            inField = false;
        }
    };
    std::size_t at = 0;
    while (at < block.size()) {
        std::size_t end = block.find('\n', at);
        const std::size_t next = end == std::string_view::npos ? block.size() : end + 1;
        end = end == std::string_view::npos ? block.size() : end;
        std::string_view line = block.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        at = next;
        if (inField && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            if (!isFolded) {
                folded.assign(value);
                isFolded = true;
            }
            folded += line;
            continue;
        }
        hand();
        if (line.empty()) {
            return;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        name = line.substr(0, colon);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) {
            name.remove_suffix(1);
        }
        if (!IsFieldNameText(name)) {
            continue;
        }
        value = line.substr(colon + 1);
        isFolded = false;
        inField = true;
    }
    hand();
}

}  // namespace core
