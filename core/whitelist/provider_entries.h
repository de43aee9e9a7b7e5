#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "core/whitelist/whitelist_format.h"

namespace core {

class SharedProviders;

/// The entries of twexlist.txt once the shared mail providers' entries that only address lines
/// give are left out, and why each is missing.
struct ProviderEntrySplit {
    std::vector<std::string_view> kept;  // in the order given; only when some are left out
    std::vector<RejectedEntry> rejected;
};

/// Leaves out of ordered each entry of a shared mail provider's domain ("*@gmail.com") that no
/// line "*@domain" of its own gives, only addresses there: one contact at a provider of
/// millions is no reason to exempt every sender of it. Each left-out entry gets one
/// RejectedEntry (LeftOut::ProviderAddressOnly) for every distinct address line behind it. The
/// lines come from linesOf, asked only when such entries are there; nothing is left out when
/// linesOf is unset.
ProviderEntrySplit LeaveOutProviderAddressEntries(std::span<const std::string_view> ordered,
                                                  const SharedProviders& providers,
                                                  const EntryLines& linesOf);

/// True for a line that gives a provider's entry by naming it ("*@gmail.com"), not by an
/// address there.
bool IsPatternLine(std::string_view line);

}  // namespace core
