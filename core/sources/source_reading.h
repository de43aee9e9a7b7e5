#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/fast/hash_slots.h"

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
    HashSlots index;      // the addresses by the hash of their lowercase form
    std::string lowered;  // a reused buffer for the lowercase form of an address looked up
    std::size_t items = 0;
    std::size_t skipped = 0;
    std::vector<std::string> skipNotes;
    std::size_t notesLeftOut = 0;  // skipped values past the kept notes
    std::size_t excluded = 0;      // addresses an exclusion file took out
    /// The reader's work: bytes it looked at, counted at each step that goes over bytes (a pass
    /// over the source, a line joined, a value decoded or checked). Linear readers keep it within
    /// a small factor of the source's size, whatever the source holds.
    std::size_t work = 0;
    /// The most bytes held for one record at a time.
    std::size_t mostHeld = 0;

    /// Takes the address in value (see AddressIn), or skips the value with a note that names it.
    void Take(std::string_view value, std::string_view origin);
    /// Counts a skipped value; its note is kept while there are few.
    void Skip(std::string note);
    /// Skips a record larger than kMostRecordBytes, naming the line it starts on and its kind
    /// ("Karte", "Datensatz", "Eintrag").
    void SkipTooLarge(std::size_t line, const char* record);
    /// Notes that a record now holds bytes.
    void Held(std::size_t bytes) { mostHeld = bytes > mostHeld ? bytes : mostHeld; }
};

/// value shortened for a note, in German quotes.
std::string QuotedValue(std::string_view value);

/// A name from the source in German quotes for an origin, cut after about 200 bytes with "…",
/// so that a comment never grows with what a hostile source puts into a name.
std::string QuotedName(std::string_view name);

}  // namespace core
