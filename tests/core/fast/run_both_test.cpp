/*
 * Tests that core::RunBoth runs two functions to their end and hands a failure on to its caller.
 * One test puts in a thread type whose start fails, so both functions have to run on the calling
 * thread. The parameterised test keeps the default thread type and lets one or both functions
 * throw.
 */
#include "core/fast/run_both.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "support/case_name.h"

namespace {

// A thread that cannot be started, as when the process has reached its limit of threads.
struct UnstartableThread {
    UnstartableThread() = default;
    template <typename Function>
    explicit UnstartableThread(Function&&) {
        // std::thread's own constructor throws this same error when the system cannot give it a
        // thread.
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    void join() {}
};

TEST(RunBothTest, WithoutASecondThreadBothRunHereInTurn) {
    std::string order;
    const auto caller = std::this_thread::get_id();
    bool secondHere = false;
    core::RunBoth<UnstartableThread>([&] { order += "first "; },
                                     [&] {
                                         order += "second";
                                         secondHere = std::this_thread::get_id() == caller;
                                     });
    // The exact text shows order and count together: a part run twice, or the second before the
    // first, would change it.
    EXPECT_EQ(order, "first second");
    EXPECT_TRUE(secondHere);
}

struct Failure {
    const char* name;
    bool firstThrows;
    bool secondThrows;
    const char* passedOn;
};

class RunBothFailureTest : public testing::TestWithParam<Failure> {};

// Whichever part fails, the other still runs to its end before the caller sees the exception,
// so neither thread touches the caller's data after it has gone.
TEST_P(RunBothFailureTest, TheExceptionReachesTheCallerAfterBothEnded) {
    const Failure failure = GetParam();
    std::atomic<bool> firstEnded = false;
    std::atomic<bool> secondEnded = false;
    const auto part = [](bool fails, const char* name, std::atomic<bool>& ended) {
        return [fails, name, &ended] {
            // The delay comes before the flag is set, so if the exception got out before a part
            // had ended, that part's flag would still be false at the checks below.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ended = true;
            if (fails) {
                throw std::runtime_error(name);
            }
        };
    };
    try {
        core::RunBoth(part(failure.firstThrows, "first", firstEnded),
                      part(failure.secondThrows, "second", secondEnded));
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        // When both parts throw, only one exception can reach the caller, and the "both" row
        // expects the first part's.
        EXPECT_STREQ(error.what(), failure.passedOn);
    }
    EXPECT_TRUE(firstEnded);
    EXPECT_TRUE(secondEnded);
}

INSTANTIATE_TEST_SUITE_P(Parts, RunBothFailureTest,
                         testing::Values(Failure{"first", true, false, "first"},
                                         Failure{"second", false, true, "second"},
                                         Failure{"both", true, true, "first"}),
                         testing_support::CaseName());

}  // namespace
