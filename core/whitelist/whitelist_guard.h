#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/file_content.h"
#include "core/whitelist/whitelist_format.h"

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
    /// Why the guard keeps the existing file, when it does (LossReason); set by the whitelist
    /// run, empty while the change may go through.
    std::string lossReason;
};

WhitelistChange CompareWhitelists(std::string_view existingBytes, const FileContent& fresh);

/// True when a new whitelist must not replace the existing one unasked: it would be empty
/// while the existing one is not, would drop more than maxLossPercent of its entries, or the
/// existing one cannot be read.
bool LosesTooMuch(const WhitelistChange& change, double maxLossPercent);

/// Why LosesTooMuch holds, as one German clause about the existing whitelist for both front
/// ends: the rule that applies, after a change of format when the existing bytes are written
/// in another one (then every entry seems to fall away). The share is written as the shortest
/// text that reads back as the same number.
std::string LossReason(const WhitelistChange& change, std::string_view existingBytes,
                       WhitelistFormat newFormat, double maxLossPercent);

/// The rule of LossReason alone, for lines that are no whitelist file (a contact list's
/// address lines).
std::string LossRule(const WhitelistChange& change, double maxLossPercent);

}  // namespace core
