#pragma once

#include <functional>

namespace ui {

/// How a window makes its writes: on a thread of their own, so that the windows keep painting
/// while a write waits for the lock of its file; the wait told, cancellable and bounded as a
/// run's is, and the notes of the write where the user looks.
class WriteRunner {
public:
    virtual ~WriteRunner() = default;

    /// Runs write and returns when it has ended; its exception is thrown here. The GUI thread's
    /// events are handled meanwhile, so the caller keeps its window's input away from what the
    /// write uses.
    virtual void run(const std::function<void()>& write) = 0;

    /// From within write: asks question on the GUI thread and waits for the answer.
    virtual bool ask(const std::function<bool()>& question) = 0;
};

}  // namespace ui
