#pragma once

#include <functional>
#include <string>

namespace core {

/// Where the notes about what killed writers left go (a backup put back, one left where it lies
/// and why, what a check would do): each is a whole sentence naming the files. Until a front end
/// says otherwise, to stderr.
using LeftoverNoteSink = std::function<void(const std::string& note)>;

/// Hands note to the sink in force, unless it was handed to it before (a run that looks at a
/// file twice names what it finds once).
void NoteLeftover(const std::string& note);

/// While it lives, notes go to sink; the sink before comes back when it goes.
class LeftoverNotesTo {
public:
    explicit LeftoverNotesTo(LeftoverNoteSink sink);
    ~LeftoverNotesTo();
    LeftoverNotesTo(const LeftoverNotesTo&) = delete;
    LeftoverNotesTo& operator=(const LeftoverNotesTo&) = delete;

private:
    LeftoverNoteSink previous_;
};

}  // namespace core
