#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "core/files/file_content.h"

namespace core {

/// What replacing an existing whitelist file with new content would change, line by line (empty
/// lines are no entries). The views point into the existing bytes and into what the new
/// content's bytes or lines point into.
struct WhitelistChange {
    std::vector<std::string_view> added;    // new lines the existing file lacks, in new order
    std::vector<std::string_view> removed;  // existing lines the new list lacks, in file order
    std::size_t existingCount = 0;          // distinct lines of the existing file
    std::size_t newCount = 0;               // distinct lines of the new list
    /// The existing file holds NUL bytes (a crash may leave a file of them): its lines cannot
    /// all be read, so it is neither empty nor a file whose loss can be counted.
    bool existingUnreadable = false;
};

WhitelistChange CompareWhitelists(std::string_view existingBytes, const FileContent& fresh);

/// True when a new whitelist must not replace the existing one unasked: it would be empty
/// while the existing one is not, would drop more than maxLossPercent of its entries, or the
/// existing one cannot be read.
bool LosesTooMuch(const WhitelistChange& change, double maxLossPercent);

}  // namespace core
