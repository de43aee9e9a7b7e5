#pragma once

#include <exception>
#include <system_error>
#include <thread>

namespace core {

/// Runs first here and second on another thread, both to their end; an exception of either is
/// passed on (first's when both throw). Where no thread can be started, second runs here after
/// first. Thread is std::thread but for tests of that fallback.
template <typename Thread = std::thread, typename First, typename Second>
void RunBoth(First first, Second second) {
    std::exception_ptr secondFailure;
    Thread helper;
    try {
        helper = Thread([&] {
            try {
                second();
            } catch (...) {
                secondFailure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        first();
        second();
        return;
    }
    try {
        first();
    } catch (...) {
        helper.join();
        throw;
    }
    helper.join();
    if (secondFailure) {
        std::rethrow_exception(secondFailure);
    }
}

}  // namespace core
