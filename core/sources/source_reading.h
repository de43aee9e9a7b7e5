#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace core {

/// The most bytes of one record (card, row, entry) a reader holds; a larger one is skipped.
inline constexpr std::size_t kMostRecordBytes = std::size_t{1} << 20;

/// An address found in a source, with the first few places it was found (German, for a
/// comment line) and how many more there were.
struct FoundAddress {
    std::string address;
    std::vector<std::string> origins;
    std::size_t moreOrigins = 0;
};

/// What a reader of an address book found: the distinct addresses (ASCII case ignored) in the
/// order first found, how many items (cards, rows, records) it read, and how many values that
/// looked like an address it skipped, with a German note for the first of them. Memory grows
/// with the distinct addresses only, however often the source repeats them.
struct SourceReading {
    std::vector<FoundAddress> addresses;
    std::unordered_map<std::string, std::size_t> indexOf;  // lowercase address -> its place
    std::size_t items = 0;
    std::size_t skipped = 0;
    std::vector<std::string> skipNotes;
    std::size_t notesLeftOut = 0;  // skipped values past the kept notes

    /// Takes the address in value (see AddressIn), or skips the value with a note that names it.
    void Take(std::string_view value, std::string origin);
    /// Counts a skipped value; its note is kept while there are few.
    void Skip(std::string note);
    /// Skips a record larger than kMostRecordBytes, naming the line it starts on and its kind
    /// ("Karte", "Datensatz", "Eintrag").
    void SkipTooLarge(std::size_t line, const char* record);
};

/// value shortened for a note, in German quotes.
std::string QuotedValue(std::string_view value);

/// A name from the source in German quotes for an origin, cut after about 200 bytes with "…",
/// so that a comment never grows with what a hostile source puts into a name.
std::string QuotedName(std::string_view name);

}  // namespace core
