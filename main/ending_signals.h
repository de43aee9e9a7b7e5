#pragma once

#include <memory>

class QSocketNotifier;

/// SIGINT, SIGTERM and SIGHUP for the window: blocked in every thread and taken in one place,
/// the event loop, so they never land in the middle of a write on any thread. Each write the
/// window does runs whole inside one event; the signal is handled after it and ends the process
/// as it would have. A signal the caller chose to ignore (nohup) stays ignored.
class EndingSignals {
public:
    /// Blocks the signals in this thread: construct it before QApplication, which starts
    /// threads of its own that inherit the mask.
    EndingSignals();
    ~EndingSignals();
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;

    /// From here on the event loop takes the signals; needs the QApplication.
    void handleInEventLoop();

private:
    int descriptor_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};
