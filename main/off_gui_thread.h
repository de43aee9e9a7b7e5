#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <exception>
#include <optional>
#include <thread>
#include <utility>

#include "main/hand_over.h"

/// Runs job on a thread of its own and handles the GUI thread's events until it has ended, so
/// that the window keeps painting and answering while the job reads, fetches or waits; returns
/// the job's result, or throws its exception here. What the job posts to context runs before
/// this returns. Events are handled even when the application is asked to quit meanwhile: a
/// local event loop would return at once then, and the join would block a job that waits for an
/// answer from this thread.
template <typename Job>
auto OffGuiThread(QObject* context, Job job) -> decltype(job()) {
    std::optional<decltype(job())> result;
    std::exception_ptr failure;
    bool ended = false;  // set on this thread, behind everything the job posted
    HandOver toThisThread(context);
    std::thread worker([&] {
        try {
            result.emplace(job());
        } catch (...) {
            failure = std::current_exception();
        }
        toThisThread.post([&ended] { ended = true; });
    });
    while (!ended) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    worker.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return std::move(*result);
}
