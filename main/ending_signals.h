#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

/// SIGINT, SIGTERM and SIGHUP for the window: blocked in every thread and taken in one place,
/// the event loop, so they never land in the middle of a write on any thread. Each write the
/// window does runs whole inside one event, or on a run's thread that the gate waits for; the
/// signal is handled after it and ends the process as it would have. A signal the caller chose to
/// ignore (nohup) stays ignored.
class EndingSignals {
public:
    /// Blocks the signals in this thread: construct it before QApplication, which starts
    /// threads of its own that inherit the mask.
    EndingSignals();
    ~EndingSignals();
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;

    /// How a signal taken ends the process: given the ending, calls it now or, while work on
    /// another thread must not be cut off, once that work is done.
    using Gate = std::function<void(std::function<void()> end)>;

    /// From here on the event loop takes the signals; needs the QApplication. Without a gate a
    /// signal ends the process at once.
    void handleInEventLoop(Gate gate = {});

private:
    int descriptor_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    Gate gate_;
};
