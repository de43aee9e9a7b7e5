#include "core/files/leftover_notes.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace core {
namespace {

std::mutex sinkMutex;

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
        sink = Sink();
    }
    sink(note);
}

LeftoverNotesTo::LeftoverNotesTo(LeftoverNoteSink sink) {
    const std::lock_guard lock(sinkMutex);
    previous_ = std::exchange(Sink(), std::move(sink));
}

LeftoverNotesTo::~LeftoverNotesTo() {
    const std::lock_guard lock(sinkMutex);
    Sink() = std::move(previous_);
}

}  // namespace core
