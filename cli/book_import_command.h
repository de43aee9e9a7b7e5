#pragma once

#include "cli/options.h"
#include "cli/reporter.h"
#include "core/lists/contact_folder.h"

namespace cli {

/// greylist-cli import URL [--name NAME] [--netrc FILE] [--cacert FILE] [--timeout SECONDS]
/// [--force]: the contact list made from an address book on a CardDAV server. Unchanged, it is
/// left as it is; a book that would lose more than half of the list's addresses is refused
/// (exit 3) unless --force.
int ImportBook(const Options& options, const core::ProgramFolderPlace& program, Reporter& report);

}  // namespace cli
