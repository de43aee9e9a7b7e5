#include "main/ending_signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <QSocketNotifier>

#include <cerrno>

#include "core/files/write_signals.h"

namespace {

// The ending signals the process does not ignore: Linux keeps a blocked signal pending even
// when it is ignored, so an ignored one must stay out of the set to stay ignored.
sigset_t EndingSignalsNotIgnored() {
    sigset_t set = core::EndingSignalSet();
    for (int number = 1; number < NSIG; ++number) {
        struct sigaction current {};
        if (sigismember(&set, number) == 1 && ::sigaction(number, nullptr, &current) == 0 &&
            current.sa_handler == SIG_IGN) {
            sigdelset(&set, number);
        }
    }
    return set;
}

// The process ends by the signal, so its parent sees what ended it.
[[noreturn]] void EndBy(int number) {
    ::signal(number, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, number);
    ::raise(number);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::_exit(128 + number);
}

}  // namespace

EndingSignals::EndingSignals() {
    const sigset_t set = EndingSignalsNotIgnored();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    descriptor_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (descriptor_ < 0) {
        // Nothing could take them: they end the process as before rather than never.
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
}

EndingSignals::~EndingSignals() {
    notifier_.reset();
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

void EndingSignals::handleInEventLoop(Gate gate) {
    if (descriptor_ < 0) {
        return;
    }
    gate_ = std::move(gate);
    notifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        signalfd_siginfo received{};
        ssize_t got = 0;
        while ((got = ::read(descriptor_, &received, sizeof received)) < 0 && errno == EINTR) {
        }
        if (got != static_cast<ssize_t>(sizeof received)) {
            return;
        }
        const auto number = static_cast<int>(received.ssi_signo);
        const auto end = [number] { EndBy(number); };
        gate_ ? gate_(end) : end();
    });
}
