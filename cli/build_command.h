#pragma once

#include <ostream>
#include <string>

#include "cli/options.h"
#include "cli/reporter.h"

namespace cli {

/// greylist-cli build: collects the contact lists, formats the whitelist, and replaces the
/// target unless it is unchanged, the guard refuses the loss, or --check only reports.
int Build(const Options& options, const core::ProgramFolderPlace& program, Reporter& report);

}  // namespace cli
