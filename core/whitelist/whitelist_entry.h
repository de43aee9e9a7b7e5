#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

/// Derives the whitelist entry of one contact list line into entry and returns true, or
/// returns false when the line names no sender (no "@"). ASCII A-Z are lowercased, nothing
/// else is changed or trimmed; a line starting with "*@" is taken whole, otherwise the entry is
/// "*" and at most 255 bytes from the first "@" on.
bool EntryFromLine(std::string_view line, std::string& entry);

/// Appends text with ASCII A-Z lowercased and every other byte as it is.
void AppendAsciiLowercased(std::string_view text, std::string& out);

/// The most bytes an entry takes from a line after its "@".
inline constexpr std::size_t kMaxEntryTail = 255;

/// True when the entry of line was cut at kMaxEntryTail bytes.
bool EntryIsCut(std::string_view line);

}  // namespace core
