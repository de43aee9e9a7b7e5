#pragma once

#include <chrono>
#include <string>

namespace carddav {

/// How long an import may take, in seconds: the defaults suit a nightly cron job.
struct Timeouts {
    long connect = 15;  // for each connection, within the whole
    long total = 120;   // for the whole import, fetching and reading together
};

/// The one point in time by which a whole import, every request and the reading of the
/// answers, must be done; it starts when it is made.
class Deadline {
public:
    explicit Deadline(Timeouts timeouts = {});

    /// Milliseconds left (at least 1 while any are), 0 once the time is up.
    long LeftMilliseconds() const;
    /// What a connection may take of what is left.
    long ConnectMilliseconds() const;
    long seconds() const { return timeouts_.total; }

    /// Throws "... beim Abholen ..." for url once the time is up.
    void CheckFetching(const std::string& url) const;
    /// Throws "... beim Lesen ..." for url once the time is up.
    void CheckReading(const std::string& url) const;

private:
    Timeouts timeouts_;
    std::chrono::steady_clock::time_point end_;
};

}  // namespace carddav
