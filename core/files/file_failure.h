#pragma once

#include <string>

#include "core/user_error.h"

namespace core {

/// A file operation's failed step, as the system reported it. The helpers the operations are
/// made of return the error number of the call that failed, for the operation to name the step;
/// every read and write of the core ends in success or in one of these, and one of the two
/// functions below turns it into the message for the user.
struct FileFailure {
    enum class Step {
        Open,     // opening the file to read it
        Read,     // reading it
        Create,   // creating or replacing the file to be written, or opening it to write
        Lock,     // taking its write lock
        Write,    // writing, syncing or closing it
        PutBack,  // putting a killed write's backup back (path: the backup)
    };
    Step step;
    int error;         // the error number of the failed call
    std::string path;  // the file as the caller named it
    std::string cause = {};  // a cause of our own (a refused link), said instead of the system's
};

/// The error a file read or write ends with: "Datei %s kann nicht geöffnet werden" when it
/// could not be read, "Datei %s kann nicht erstellt werden", "Datei %s kann nicht gesperrt
/// werden: <cause>" (a wait for the lock that ran out or was cancelled says so instead),
/// "Sicherung %s kann nicht zurückgeschrieben werden: <cause>", and
/// "Stream-Schreibfehler: <cause>" for a write that did not complete.
/// The fixed texts that name the file and the step stay as they are; those that say only that
/// something failed add the cause. A cause of our own is added to every text.
UserError FileError(const FileFailure& failure);

/// The import's input/output error of any step: "Datei nicht gefunden" ("Ungültiger
/// Dateiname" when the folder is missing as well), "Zu viele geöffnete Dateien",
/// "Dateizugriff verweigert", else "E/A-Fehler <number>: <cause>". The failure's file goes
/// with it as its path, not in the text.
UserError InOutError(const FileFailure& failure);

}  // namespace core
