#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/lists/imported_addresses.h"
#include "core/sources/email_address.h"
#include "core/sources/source_reading.h"
#include "core/sources/source_stream.h"
#include "core/whitelist/whitelist_entry.h"

// What every address book reader promises: each address it found is a clean address (as
// AddressIn gives it back unchanged), and the contact list made of them holds, line by line, an
// origin comment without "@" and then one line that yields an entry; nothing else.
inline void CheckReading(const core::SourceReading& reading) {
    if (reading.skipNotes.size() > reading.skipped) {
        std::abort();
    }
    for (const core::FoundAddress& found : reading.addresses) {
        const auto again = core::AddressIn(found.address);
        if (!again || *again != found.address) {
            std::abort();
        }
    }
    const core::AddressLines lines = core::ListAddresses(reading.addresses);
    std::size_t comments = 0;
    std::size_t entries = 0;
    std::size_t at = 0;
    std::string entry;
    while (at < lines.bytes.size()) {
        const std::size_t end = lines.bytes.find("\r\n", at);
        if (end == std::string::npos) {
            std::abort();
        }
        const std::string_view line(lines.bytes.data() + at, end - at);
        if (line.find_first_of("\r\n") != std::string_view::npos) {
            std::abort();
        }
        const bool comment = (comments + entries) % 2 == 0;
        if (comment != line.starts_with("# Herkunft: ") ||
            comment == core::EntryFromLine(line, entry)) {
            std::abort();
        }
        (comment ? comments : entries) += 1;
        at = end + 2;
    }
    if (comments != entries || entries != lines.addresses ||
        (lines.addresses == 0) != reading.addresses.empty()) {
        std::abort();
    }
}

// A streaming reader finds the same whatever blocks its source comes in: the block size is
// taken from the input's first byte, so the fuzzer cuts lines, quotes and UTF-16 pairs
// everywhere. Then the reading is checked as above.
template <typename Read>
void CheckReader(const std::uint8_t* data, std::size_t size, Read read) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    core::SourceStream whole(bytes);
    const core::SourceReading reading = read(whole);
    core::SourceStream cut(bytes, size == 0 ? 1 : 1 + data[0] % 16);
    const core::SourceReading again = read(cut);
    if (again.items != reading.items || again.skipped != reading.skipped ||
        again.skipNotes != reading.skipNotes || again.addresses.size() != reading.addresses.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < reading.addresses.size(); ++i) {
        if (again.addresses[i].address != reading.addresses[i].address ||
            again.addresses[i].origins != reading.addresses[i].origins) {
            std::abort();
        }
    }
    CheckReading(reading);
}
