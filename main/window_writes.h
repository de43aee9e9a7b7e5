#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <string>

#include "main/hand_over.h"
#include "ui/write_runner.h"

/// The writes the windows make outside a run (an editor's save, "Sortieren", an import, the
/// recovery before the editor shows its lists), made as a run makes its write: on a thread of
/// their own, the lock waited for with the run's limit, told and cancellable, and the notes of
/// the write (backups put back, leftovers) told too. Every callback is called on the GUI thread.
class WindowWrites : public QObject, public ui::WriteRunner {
    Q_OBJECT

public:
    struct Told {
        /// Once a write has waited a moment for the lock of the file at path.
        std::function<void(const std::string& path)> waiting;
        /// A note of core::NoteLeftover.
        std::function<void(const std::string& note)> note;
        /// When the first write starts (true) and the last one ends (false).
        std::function<void(bool writing)> writing;
    };

    /// What is not to be told may stay empty.
    explicit WindowWrites(Told told = {}, QObject* parent = nullptr)
        : QObject(parent), told_(std::move(told)) {}

    void run(const std::function<void()>& write) override;
    bool ask(const std::function<bool()>& question) override { return toGuiThread_.ask(question); }

    bool running() const { return running_ > 0; }

    /// Ends the lock waits of the writes going (ECANCELED): they fail with nothing written.
    void cancel() { cancelled_ = true; }

private:
    template <typename Told, typename... What>
    static void Tell(const Told& told, const What&... what) {
        if (told) {
            told(what...);
        }
    }

    Told told_;
    HandOver toGuiThread_{this};
    int running_ = 0;  // writes started from the event loop of another's wait nest
    std::atomic<bool> cancelled_{false};
};
