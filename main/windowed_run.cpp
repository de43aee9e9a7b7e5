#include "main/windowed_run.h"

#include <QScopeGuard>
#include <memory>

#include "main/off_gui_thread.h"

core::WhitelistRunRequest WindowedRun::onGuiThread(core::WhitelistRunRequest request) {
    // Posted to this object, they run on its thread in the order they were posted. The lint
    // thread has ended and posted all before the run returns, so every finding comes before
    // the end of the run. Each copies what it hands over: the run's views do not outlive it.
    if (request.log) {
        request.log = [this, log = std::make_shared<core::LogLine>(std::move(request.log))](
                          std::string_view line) {
            toGuiThread_.post([log, copy = std::string(line)] { (*log)(copy); });
        };
    }
    if (request.onFinding) {
        request.onFinding = [this, sink = std::make_shared<core::FindingSink>(std::move(
                                       request.onFinding))](const core::LintFinding& finding) {
            toGuiThread_.post([sink, copy = finding] { (*sink)(copy); });
        };
    }
    if (request.onLockWait) {
        request.onLockWait = [this,
                              told = std::make_shared<std::function<void(const std::string&)>>(
                                  std::move(request.onLockWait))](const std::string& path) {
            toGuiThread_.post([told, path] { (*told)(path); });
        };
    }
    // Answered from the flag alone, which the GUI thread sets.
    request.cancelled = [this] { return cancelled_.load(); };
    if (request.confirmLoss) {
        request.confirmLoss =
            [this, ask = std::move(request.confirmLoss)](const core::WhitelistChange& change) {
                // The run waits for the answer, so the change it points into stays.
                return toGuiThread_.ask([&] { return ask(change); });
            };
    }
    return request;
}

core::WhitelistRunResult WindowedRun::run(core::WhitelistRunRequest request,
                                          const core::ListOrder& order,
                                          const std::function<void()>& started) {
    running_ = true;
    cancelled_ = false;
    const auto notRunning = qScopeGuard([this] { running_ = false; });
    started();
    const core::WhitelistRunRequest threaded = onGuiThread(std::move(request));
    return OffGuiThread(this, [&threaded, &order] { return core::RunWhitelist(threaded, order); });
}
