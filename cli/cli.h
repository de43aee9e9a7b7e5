#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/lists/contact_folder.h"

namespace cli {

/// Exit 4 says "look here", by command: a change for --check, findings for lint, no line that
/// gives the entry for explain.
enum ExitCode {
    kSuccess = 0,
    kFailure = 1,
    kUsage = 2,
    kRefused = 3,
    kChanged = 4,
    kFindings = 4,
    kNoLineFound = 4,
};

/// Runs greylist-cli with args (without the program name); program decides the default contact
/// folder and output as the program's start-up rules do, and is looked at only by a command
/// that needs it. A log that cannot be written (closed pipe, full disk) never stops the run; it
/// is reported at the end and gives exit 1.
int Run(const std::vector<std::string>& args, const core::ProgramFolderPlace& program,
        std::ostream& out, std::ostream& err);

}  // namespace cli
