/*
 * Copies the lines and list bounds of a run into batches on the caller's thread and replays them
 * to a linter on a second one. The batch being filled belongs to the caller alone; the queue, the
 * spare batches and the stop flag are shared under one mutex, and one condition variable serves
 * the waits of both sides. Lists come as BeginList, their lines, EndList; Finish closes the run.
 */
#include "core/fast/lint_worker.h"

#include <new>

#include "core/whitelist/whitelist_entry.h"

namespace core {
namespace {

constexpr std::size_t kBatchBytes = 256 * 1024;
// Batches waiting for the thread at most: memory stays small when linting is the slower part.
constexpr std::size_t kMostWaiting = 8;

}  // namespace

// The thread starts before the body runs: thread_ is declared last, so the members Work uses exist
// by then, and filling_ is not among them.
LintWorker::LintWorker(FindingSink sink) : linter_(std::move(sink)), thread_([this] { Work(); }) {
    filling_.bytes.reserve(kBatchBytes + kBatchBytes / 4);
}

LintWorker::~LintWorker() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void LintWorker::BeginList(const std::string& path) {
    path_ = path;
    begun_ = false;
}

// The ListBegins event waits for the first line or the list's end, since the head comes only with
// a reading; a list without lines still gets both its events.
void LintWorker::StartListIfNeeded(const ListReading& reading) {
    if (begun_) {
        return;
    }
    begun_ = true;
    // Offset and index are taken before the appends below: with 100 bytes and 2 readings held, the
    // path starts at byte 100 and its head is reading 2.
    filling_.events.push_back(
        {Event::ListBegins, filling_.bytes.size(), path_.size(), filling_.readings.size()});
    filling_.bytes += path_;
    ListReading head;
    head.head = reading.head;
    filling_.readings.push_back(std::move(head));
}

void LintWorker::Line(std::string_view line, std::size_t number, const ListReading& reading) {
    StartListIfNeeded(reading);
    filling_.events.push_back({Event::LineRead, filling_.bytes.size(), line.size(), number});
    filling_.bytes += line;
    if (filling_.bytes.size() >= kBatchBytes) {
        Send(false);
    }
}

void LintWorker::EndList(const ListReading& reading) {
    StartListIfNeeded(reading);
    filling_.events.push_back({Event::ListEnds, 0, 0, filling_.readings.size()});
    filling_.readings.push_back(reading);
}

void LintWorker::Send(bool last) {
    filling_.last = last;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < kMostWaiting || stopping_; });
    queue_.push_back(std::move(filling_));
    // A batch of its own memory each time would cost fresh pages every quarter megabyte.
    if (spare_.empty()) {
        filling_ = Batch();
        filling_.bytes.reserve(kBatchBytes + kBatchBytes / 4);
    } else {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
    }
    lock.unlock();
    changed_.notify_all();
}

std::size_t LintWorker::Finish() {
    Send(true);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stopping_; });
    // Work sets failure_ before it raises stopping_ under the mutex, so the value read here is
    // settled.
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    return linter_.count();
}

void LintWorker::Work() {
    for (;;) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !queue_.empty() || stopping_; });
        // Tested before the queue is looked at, so a stop from the destructor drops the batches
        // still waiting.
        if (stopping_) {
            return;
        }
        Batch batch = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        changed_.notify_all();
        try {
            // After a failure batches are still taken but no longer linted, so Send keeps finding
            // room and the last batch still ends the wait in Finish.
            if (!failure_) {
                Lint(batch);
                if (batch.last) {
                    linter_.Finish();
                }
            }
        } catch (...) {
            failure_ = std::current_exception();
        }
        lock.lock();
        if (batch.last) {
            stopping_ = true;
        } else {
            batch.bytes.clear();
            batch.events.clear();
            batch.readings.clear();
            // Kept for reuse only to save allocations: without room it is dropped, as an
            // exception here, outside the thread's catch, would end the program.
            try {
                spare_.push_back(std::move(batch));
            } catch (const std::bad_alloc&) {
            }
        }
        const bool done = stopping_;
        lock.unlock();
        changed_.notify_all();
        if (done) {
            return;
        }
    }
}

void LintWorker::Lint(const Batch& batch) {
    const std::string_view bytes = batch.bytes;
    for (const Event& event : batch.events) {
        switch (event.kind) {
            case Event::ListBegins:
                reading_ = batch.readings[event.number];
                linter_.BeginList(std::string(bytes.substr(event.offset, event.size)), reading_);
                break;
            case Event::LineRead: {
                const std::string_view line = bytes.substr(event.offset, event.size);
                linter_.Line(line, event.number, EntryFromLine(line, entry_) ? &entry_ : nullptr);
                break;
            }
            case Event::ListEnds:
                // Replaced before EndList, which is handed no reading itself; a member holds it
                // because a list may span several batches.
                reading_ = batch.readings[event.number];  // the whole reading, head included
                linter_.EndList();
                break;
        }
    }
}

}  // namespace core
