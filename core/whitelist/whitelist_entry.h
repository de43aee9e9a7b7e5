#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace core {

/// The most bytes an entry takes from a line after its "@".
inline constexpr std::size_t kMaxEntryTail = 255;

/// What the entry of a line is made of: "*" when star, then tail with ASCII A-Z lowercased.
struct EntrySource {
    bool star;
    std::string_view tail;

    std::size_t size() const { return (star ? 1 : 0) + tail.size(); }
};

/// The source of the whitelist entry of one contact list line, or nothing when the line names
/// no sender (no "@"). A line starting with "*@" is taken whole, otherwise the entry is "*" and
/// at most kMaxEntryTail bytes from the first "@" on. Nothing is trimmed.
std::optional<EntrySource> EntrySourceOf(std::string_view line);

/// Derives the whitelist entry of one contact list line into entry and returns true, or
/// returns false when the line names no sender: EntrySourceOf, put together.
bool EntryFromLine(std::string_view line, std::string& entry);

/// Writes the bytes of source's entry to out (room for source.size() bytes).
void WriteEntry(const EntrySource& source, char* out);

/// Copies text to out with ASCII A-Z lowercased and every other byte as it is, eight bytes at
/// a step; returns the end of what was written.
char* CopyAsciiLowercased(std::string_view text, char* out);

/// Appends text with ASCII A-Z lowercased and every other byte as it is.
void AppendAsciiLowercased(std::string_view text, std::string& out);

/// True when the entry of line was cut at kMaxEntryTail bytes.
bool EntryIsCut(std::string_view line);

}  // namespace core
