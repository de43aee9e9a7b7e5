#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

#include "core/lists/imported_addresses.h"
#include "core/sources/email_address.h"
#include "core/sources/source_reading.h"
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
