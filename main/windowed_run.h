#pragma once

#include <QObject>
#include <atomic>
#include <functional>

#include "core/whitelist/list_order.h"
#include "core/whitelist/whitelist_run.h"
#include "main/hand_over.h"

/// A whitelist run on a thread of its own, so that the window keeps painting and answering (its
/// cancel button, the ending signals) while the run reads, asks or waits for a lock. run()
/// returns when the run has ended; until then the GUI thread's events are handled here. Every
/// callback of the request is called on the GUI thread, in the order the run made it: log,
/// onFinding (which the run makes on its lint thread), onLockWait, and confirmLoss (the run waits
/// for the answer), so the window's callbacks need no locks. The request's own cancelled is
/// replaced by cancel().
class WindowedRun : public QObject {
    Q_OBJECT

public:
    explicit WindowedRun(QObject* parent = nullptr) : QObject(parent) {}

    /// The run's result, or its exception thrown again here. started is called once running()
    /// is true.
    core::WhitelistRunResult run(core::WhitelistRunRequest request, const core::ListOrder& order,
                                 const std::function<void()>& started);

    bool running() const { return running_; }

    /// Asks a running run to stop: it ends at its next check (between lists, and several times
    /// a second while it waits for a lock) with WhitelistRunCancelled, nothing written.
    void cancel() { cancelled_ = true; }

private:
    /// The request with each callback handed over to the GUI thread.
    core::WhitelistRunRequest onGuiThread(core::WhitelistRunRequest request);

    HandOver toGuiThread_{this};
    bool running_ = false;
    std::atomic<bool> cancelled_{false};
};
