#pragma once

#include "cli/options.h"
#include "cli/reporter.h"
#include "core/files/write_lock.h"

namespace cli {

/// How a command's writes wait for a lock another program holds: --lock-wait SECONDS (default
/// core::kDefaultLockWaitLimit; 0 gives up at once), a note on stderr once a wait begins.
core::LockWait LockWaitOption(const Options& options, Reporter& report);

}  // namespace cli
