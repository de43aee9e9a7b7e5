#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/lint/contact_lint.h"
#include "core/whitelist/exclusions.h"

namespace core {

/// A finding of kind "excluded" for every line of the lists at paths whose entry or address an
/// exclusion file takes away, naming that file's line; in the order of paths and lines. A list
/// that cannot be opened fails with its German message. Returns how many were found.
std::size_t LintExclusions(const std::vector<std::string>& paths, const Exclusions& exclusions,
                           const FindingSink& sink);

/// "ausgeschlossen durch nie.ausschluss:3 (*@b.de)": why an excluded line gives nothing.
std::string ExcludedBecause(const ExclusionLine& by);

}  // namespace core
