#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/lint/contact_lint.h"
#include "core/lists/line_reader.h"

namespace core {

/// Runs a ContactLinter on a thread of its own, fed with the lines the whitelist run reads, so
/// that the findings, from the same reading, add little to the time of the run. The findings
/// reach the sink on that thread, in the order the linter gives them.
class LintWorker {
public:
    explicit LintWorker(FindingSink sink);
    /// Stops the thread; what was not linted yet is dropped (the run failed).
    ~LintWorker();
    LintWorker(const LintWorker&) = delete;
    LintWorker& operator=(const LintWorker&) = delete;

    void BeginList(const std::string& path);
    /// The next line of the list; reading is the list's reading so far (its head is known
    /// before its first line).
    void Line(std::string_view line, std::size_t number, const ListReading& reading);
    void EndList(const ListReading& reading);
    /// Waits until every line is linted and the findings that need every list are made;
    /// returns their number. An error of the linter is thrown here.
    std::size_t Finish();

private:
    // Lines and list bounds, gathered into batches of about kBatchBytes before they go over.
    struct Event {
        enum Kind { ListBegins, LineRead, ListEnds } kind;
        std::size_t offset;  // of the path (ListBegins) or line (LineRead) in the batch's bytes
        std::size_t size;
        std::size_t number;  // LineRead: its number; ListEnds: index into ends
    };
    struct Batch {
        std::string bytes;
        std::vector<Event> events;
        std::vector<ListReading> readings;  // ListBegins: the head; ListEnds: the whole reading
        bool last = false;
    };

    void StartListIfNeeded(const ListReading& reading);
    void Send(bool last);
    void Work();
    void Lint(const Batch& batch);

    ContactLinter linter_;
    Batch filling_;
    std::string path_;
    bool begun_ = false;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> queue_;
    std::vector<Batch> spare_;  // linted batches, kept for their memory
    bool stopping_ = false;
    std::exception_ptr failure_;
    ListReading reading_;  // of the list the thread lints
    std::string entry_;
    std::thread thread_;
};

}  // namespace core
