#include "core/files/write_signals.h"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace core {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Read by the signal handler, so plain storage and a lock-free atomic flag only: the flag is
// cleared before the path changes and set (release) after, so the handler (acquire) never
// sees half a path.
char tempPathForSignal[PATH_MAX + 1];
int tempFolderForSignal = -1;
std::atomic<bool> hasTempPath{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void RemoveTempAndEnd(int signal) {
    if (hasTempPath.load(std::memory_order_acquire)) {
        ::unlinkat(tempFolderForSignal, tempPathForSignal, 0);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

sigset_t EndingSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndingSignals) {
        sigaddset(&set, signal);
    }
    return set;
}

void PrepareProcessForFileWrites() {
    std::signal(SIGXFSZ, SIG_IGN);
    for (const int signal : kEndingSignals) {
        struct sigaction current {};
        // A signal the caller chose to ignore or handle (nohup, a desktop session) stays so.
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            struct sigaction action {};
            action.sa_handler = RemoveTempAndEnd;
            sigemptyset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
        }
    }
}

WriteInProgress::WriteInProgress() {
    const sigset_t set = EndingSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &set, &previousMask_);
}

WriteInProgress::~WriteInProgress() {
    setTemp(-1, nullptr);
    // A signal that arrived meanwhile is delivered now, with no temporary file left.
    ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void WriteInProgress::setTemp(int dir, const char* name) {
    hasTempPath.store(false, std::memory_order_seq_cst);
    if (name != nullptr && std::strlen(name) <= PATH_MAX) {
        std::strcpy(tempPathForSignal, name);
        tempFolderForSignal = dir;
        hasTempPath.store(true, std::memory_order_release);
    }
}

}  // namespace core
