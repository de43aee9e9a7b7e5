// What a new whitelist would change in an existing one: compared with sets of the plainly
// split lines. The input is the existing file, a 0xFF byte, then the new list's lines, which
// are handed over as the whitelist write hands them (joined with CR LF piece by piece). The
// reason the guard gives is our own text whatever the existing file holds: none of its bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/file_content.h"
#include "core/text/line_format.h"
#include "core/whitelist/whitelist_guard.h"

namespace {

// The non-empty lines of bytes, each once, in the order they first appear.
std::vector<std::string_view> DistinctLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    std::set<std::string_view> seen;
    core::ForEachLine(bytes, [&](std::string_view line) {
        if (!line.empty() && seen.insert(line).second) {
            lines.push_back(line);
        }
    });
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = std::min(input.find('\xFF'), input.size());
    const std::string_view existingBytes = input.substr(0, split);
    std::vector<std::string_view> freshLines;
    core::ForEachLine(input.substr(std::min(split + 1, input.size())),
                      [&](std::string_view line) { freshLines.push_back(line); });

    const core::WhitelistChange change =
        core::CompareWhitelists(existingBytes, core::FileContent::LinesWithCrLf(freshLines));

    const std::vector<std::string_view> existing = DistinctLines(existingBytes);
    const std::set<std::string_view> existingSet(existing.begin(), existing.end());
    std::vector<std::string_view> fresh;
    std::set<std::string_view> freshSet;
    for (const std::string_view line : freshLines) {
        if (!line.empty() && freshSet.insert(line).second) {
            fresh.push_back(line);
        }
    }
    std::vector<std::string_view> added;
    for (const std::string_view line : fresh) {
        if (existingSet.count(line) == 0) {
            added.push_back(line);
        }
    }
    std::vector<std::string_view> removed;
    for (const std::string_view line : existing) {
        if (freshSet.count(line) == 0) {
            removed.push_back(line);
        }
    }
    if (change.existingCount != existing.size() || change.newCount != fresh.size() ||
        change.added != added || change.removed != removed) {
        std::abort();
    }
    const std::string reason =
        core::LossReason(change, existingBytes, core::WhitelistFormat::Postfix, 50.0);
    if (reason.empty() || std::any_of(reason.begin(), reason.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20;
        })) {
        std::abort();
    }
    return 0;
}
