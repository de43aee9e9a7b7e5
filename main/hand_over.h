#pragma once

#include <QObject>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <utility>

/// Hands calls made on other threads over to the thread of a receiver, through Qt's event queue,
/// in the order they were made. Each hand-over also passes a mutex of ours: Qt orders its queue
/// with futexes and atomics inside Qt itself, which ThreadSanitizer cannot see (Qt is not built
/// with it), so without the mutex it would take what a call carries over for a race.
class HandOver {
public:
    explicit HandOver(QObject* receiver) : receiver_(receiver) {}
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;

    /// Queues call to run on the receiver's thread and returns.
    template <typename Call>
    void post(Call call) {
        // Held until Qt has queued the call and let go of its own reference to it; the
        // receiver's thread takes the mutex before it touches the call. One mutex for all, so
        // that its address is known there before anything of the call is read.
        const std::lock_guard queuing(Mutex());
        QMetaObject::invokeMethod(
            receiver_,
            [call = std::move(call)]() mutable {
                { const std::lock_guard queued(Mutex()); }
                call();
            },
            Qt::QueuedConnection);
    }

    /// Runs call on the receiver's thread and waits for its result; its exception is thrown
    /// here. Never from the receiver's thread itself.
    template <typename Call>
    auto ask(Call call) -> decltype(call()) {
        using Result = decltype(call());
        const auto answer = std::make_shared<std::promise<Result>>();
        std::future<Result> answered = answer->get_future();
        post([answer, &call] {
            try {
                answer->set_value(call());
            } catch (...) {
                answer->set_exception(std::current_exception());
            }
        });
        return answered.get();
    }

private:
    static std::mutex& Mutex() {
        static std::mutex handingOver;
        return handingOver;
    }

    QObject* receiver_;
};
