#include "main/window_writes.h"

#include <QScopeGuard>

#include "core/files/leftover_notes.h"
#include "core/files/write_lock.h"
#include "main/off_gui_thread.h"

void WindowWrites::run(const std::function<void()>& write) {
    if (running_++ == 0) {
        cancelled_ = false;
        Tell(told_.writing, true);
    }
    const auto ended = qScopeGuard([this] {
        if (--running_ == 0) {
            Tell(told_.writing, false);
        }
    });
    // Posted to this object, the notes and the wait are told before the write's end is.
    const core::LeftoverNotesTo notes([this](const std::string& note) {
        toGuiThread_.post([this, note] { Tell(told_.note, note); });
    });
    OffGuiThread(this, [this, &write] {
        const core::ScopedLockWait wait(core::LockWait{
            [this](const std::string& path) {
                toGuiThread_.post([this, path] { Tell(told_.waiting, path); });
            },
            [this] { return cancelled_.load(); }});
        write();
        return true;  // a result for OffGuiThread to hand back
    });
}
