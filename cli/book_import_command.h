#pragma once

#include "cli/options.h"
#include "cli/reporter.h"
#include "core/lists/contact_folder.h"

namespace cli {

/// greylist-cli import URL [--name NAME] [--netrc FILE] [--cacert FILE] [--timeout SECONDS]
/// [--max-loss PERCENT] [--force]: the contact list made from an address book on a CardDAV
/// server. Unchanged, it is left as it is; a book that the whitelist guard refuses (more than
/// --max-loss of the list's address lines would go) is refused (exit 3) unless --force.
int ImportBook(const Options& options, const core::ProgramFolderPlace& program, Reporter& report);

}  // namespace cli
