#include "contacts/whitelist_guard.h"

#include <unordered_set>

#include "contacts/line_format.h"

namespace contacts {
namespace {

// The distinct non-empty lines of bytes, in file order, and the set of them.
void DistinctLines(std::string_view bytes, std::vector<std::string_view>& lines,
                   std::unordered_set<std::string_view>& seen) {
    ForEachLine(bytes, [&](std::string_view line) {
        if (!line.empty() && seen.insert(line).second) {
            lines.push_back(line);
        }
    });
}

}  // namespace

WhitelistChange CompareWhitelists(std::string_view existingBytes, std::string_view newBytes) {
    std::vector<std::string_view> existingLines;
    std::vector<std::string_view> newLines;
    std::unordered_set<std::string_view> existing;
    std::unordered_set<std::string_view> fresh;
    DistinctLines(existingBytes, existingLines, existing);
    DistinctLines(newBytes, newLines, fresh);
    WhitelistChange change;
    change.existingCount = existingLines.size();
    change.newCount = newLines.size();
    for (const std::string_view line : newLines) {
        if (!existing.contains(line)) {
            change.added.push_back(line);
        }
    }
    for (const std::string_view line : existingLines) {
        if (!fresh.contains(line)) {
            change.removed.push_back(line);
        }
    }
    return change;
}

bool LosesTooMuch(const WhitelistChange& change, double maxLossPercent) {
    if (change.existingCount == 0) {
        return false;
    }
    if (change.newCount == 0) {
        return true;
    }
    return static_cast<double>(change.removed.size()) * 100.0 >
           maxLossPercent * static_cast<double>(change.existingCount);
}

}  // namespace contacts
