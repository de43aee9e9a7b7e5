/*
 * Passes each distinct note once to a replaceable, process-wide sink; one mutex guards both the
 * sink and the set of notes already handed on, and swapping the sink empties that set.
 */
#include "core/files/leftover_notes.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

namespace core {
namespace {

std::mutex sinkMutex;
std::set<std::string> handedOn;  // in the sink's time: a leftover seen twice is named once

LeftoverNoteSink& Sink() {
    static LeftoverNoteSink sink = [](const std::string& note) {
        std::fputs((note + "\n").c_str(), stderr);
    };
    return sink;
}

}  // namespace

void NoteLeftover(const std::string& note) {
    LeftoverNoteSink sink;
    {
        const std::lock_guard lock(sinkMutex);
        if (!handedOn.insert(note).second) {
            return;
        }
        sink = Sink();
    }
    // Runs on a copy after the mutex is released, so a sink that itself calls NoteLeftover does
    // not deadlock.
    sink(note);
}

LeftoverNotesTo::LeftoverNotesTo(LeftoverNoteSink sink) {
    const std::lock_guard lock(sinkMutex);
    previous_ = std::exchange(Sink(), std::move(sink));
    handedOn.clear();
}

LeftoverNotesTo::~LeftoverNotesTo() {
    const std::lock_guard lock(sinkMutex);
    Sink() = std::move(previous_);
    handedOn.clear();
}

}  // namespace core
