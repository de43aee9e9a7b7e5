#pragma once

#include "cli/options.h"
#include "cli/reporter.h"
#include "core/lists/contact_folder.h"

namespace cli {

/// True when --from names a mail server's log ("postfix-log", "exim-log", "journal").
bool ImportsMailLogs(const Options& options);

/// greylist-cli import --from postfix-log|exim-log|journal [--name NAME] [--min-messages N]
/// [--since DATE] [--expire-after DAYS] [--force] FILE...: the recipients of the mail the
/// organisation sent, merged into NAME.kontakt. Unchanged, the list is left as it is; a list
/// that would lose more than half of its addresses is refused (exit 3) unless --force.
int ImportMailLogs(const Options& options, const core::ProgramFolderPlace& program,
                   Reporter& report);

}  // namespace cli
