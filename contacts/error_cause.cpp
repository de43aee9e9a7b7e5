/*
 * Turns errno values into fixed German texts that do not depend on the process locale.
 */
#include "contacts/error_cause.h"

#include <cerrno>

namespace contacts {

std::string ErrorCause(int error) {
    switch (error) {
        case ENOENT:
            return "Datei oder Verzeichnis nicht gefunden";
        case EACCES:
        case EPERM:
            return "Keine Berechtigung";
        case ENOTDIR:
            return "Ist kein Verzeichnis";
        case EISDIR:
            return "Ist ein Verzeichnis";
        case EEXIST:
            return "Die Datei existiert bereits";
        case ELOOP:
            return "Zu viele Ebenen aus symbolischen Verknüpfungen";
        case ENAMETOOLONG:
            return "Der Dateiname ist zu lang";
        case EROFS:
            return "Das Dateisystem ist nur lesbar";
        case ENOSPC:
            return "Auf dem Gerät ist kein Speicherplatz mehr verfügbar";
        case EIO:
            return "Eingabe-/Ausgabefehler";
        case EMFILE:
        // EMFILE is the limit of the process, ENFILE that of the system; both give one text.
        case ENFILE:
            return "Zu viele offene Dateien";
        // Keeps other numbers identifiable: EINVAL, which OpenRegularFile returns for a FIFO,
        // gives "Systemfehler 22" on Linux.
        default:
            return "Systemfehler " + std::to_string(error);
    }
}

}  // namespace contacts
