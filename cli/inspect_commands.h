#pragma once

#include "cli/options.h"
#include "cli/reporter.h"

namespace cli {

/// greylist-cli explain WHAT: every contact list line that yields the whitelist entry for WHAT
/// (an address, a domain or an entry), then the entry; exit 4 when no line yields it.
int Explain(const Options& options, const core::ProgramFolderPlace& program, Reporter& report);

/// greylist-cli lint: what is wrong in the contact lists, one finding per line as
/// "PATH:LINE: message" (or a JSON array with --json); exit 4 when something was found.
int Lint(const Options& options, const core::ProgramFolderPlace& program, Reporter& report);

}  // namespace cli
