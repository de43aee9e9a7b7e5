#pragma once

#include <signal.h>

namespace core {

/// SIGINT, SIGTERM and SIGHUP: the signals that end a run, and that wait while a file is
/// written.
sigset_t EndingSignalSet();

/// Prepares the process for writing files: a file size limit becomes a write error instead of
/// a kill (SIGXFSZ ignored), and SIGINT, SIGTERM and SIGHUP remove the temporary file being
/// written, if any, before they end the process as they would have.
void PrepareProcessForFileWrites();

/// While it lives, SIGINT, SIGTERM and SIGHUP wait in this thread, and the temporary file
/// named by setTemp (when set) is removed if such a signal ends the process in another thread.
class WriteInProgress {
public:
    WriteInProgress();
    ~WriteInProgress();
    WriteInProgress(const WriteInProgress&) = delete;
    WriteInProgress& operator=(const WriteInProgress&) = delete;

    /// The temporary file to remove on a signal: name in the folder held as dir; a name of
    /// nullptr when there is none (any more).
    void setTemp(int dir, const char* name);

private:
    sigset_t previousMask_;
};

}  // namespace core
