/*
 * Traces entries back to the lines that yield them by parsing each readable list and keeping the
 * lines whose entry is wanted.
 */
#include "contacts/entry_origins.h"

#include "contacts/file_io.h"
#include "contacts/line_format.h"
#include "contacts/whitelist_entry.h"

namespace contacts {

std::map<std::string, std::vector<LineOrigin>> FindEntryOrigins(
    const std::vector<std::string>& paths, const std::set<std::string, std::less<>>& entries) {
    std::map<std::string, std::vector<LineOrigin>> origins;
    std::string entry;
    for (const std::string& path : paths) {
        std::string bytes;
        if (ReadRegularFile(path, bytes) != 0) {
            continue;
        }
        std::size_t number = 0;
        ForEachLine(bytes, [&](std::string_view line) {
            // Counted before the test, so that lines without a wanted entry still advance the
            // number.
            ++number;
            if (EntryFromLine(line, entry) && entries.contains(entry)) {
                origins[entry].push_back({path, number, std::string(line)});
            }
        });
    }
    return origins;
}

}  // namespace contacts
