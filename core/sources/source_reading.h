#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace core {

/// An address found in a source, with where it was found (German, for a comment line).
struct FoundAddress {
    std::string address;
    std::string origin;
};

/// What a reader of an address book found: the addresses in the source's order (an address
/// may come more than once), how many items (cards, rows, records) it read, and how many
/// values that looked like an address it skipped, with a German note for the first of them.
struct SourceReading {
    std::vector<FoundAddress> addresses;
    std::size_t items = 0;
    std::size_t skipped = 0;
    std::vector<std::string> skipNotes;
    std::size_t notesLeftOut = 0;  // skipped values past the kept notes
    std::size_t excluded = 0;      // addresses an exclusion file took out

    /// Takes the address in value (see AddressIn), or skips the value with a note that names it.
    void Take(std::string_view value, std::string origin);
    /// Counts a skipped value; its note is kept while there are few.
    void Skip(std::string note);
};

/// value shortened for a note, in German quotes.
std::string QuotedValue(std::string_view value);

}  // namespace core
