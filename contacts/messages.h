#pragma once

// Every German text the core produces, in one place. A "%s" stands for a path or a quoted
// entry, filled in by FormatMessage.
namespace contacts::messages {

// Reading and writing files.
inline constexpr const char* kCannotOpen = "Datei %s kann nicht geöffnet werden";
inline constexpr const char* kCannotCreate = "Datei %s kann nicht erstellt werden";
inline constexpr const char* kCannotLock = "Datei %s kann nicht gesperrt werden";
inline constexpr const char* kStreamWriteError = "Stream-Schreibfehler";
inline constexpr const char* kFileCreated = "Datei %s erstellt";
inline constexpr const char* kFileUnchanged = "Datei %s ist unverändert";
inline constexpr const char* kCannotReadFolder = "Verzeichnis %s kann nicht gelesen werden";
inline constexpr const char* kHomeNotSet = "HOME ist nicht gesetzt";
inline constexpr const char* kTargetWouldBeContactList = "Das Ziel %s wäre eine Kontaktliste in %s";
inline constexpr const char* kTargetIsContactList = "Das Ziel %s ist eine der Kontaktlisten %s";

// The import's input/output errors, by the failed step's error.
inline constexpr const char* kFileNotFound = "Datei nicht gefunden";
inline constexpr const char* kInvalidFileName = "Ungültiger Dateiname";
inline constexpr const char* kTooManyOpenFiles = "Zu viele geöffnete Dateien";
inline constexpr const char* kFileAccessDenied = "Dateizugriff verweigert";
inline constexpr const char* kInOutError = "E/A-Fehler ";  // followed by the error number
inline constexpr const char* kNotRegularFile = "%s ist keine reguläre Datei";

// The cause of a failed system call, as the C library's German messages name it.
namespace cause {
inline constexpr const char* kNotFound = "Datei oder Verzeichnis nicht gefunden";
inline constexpr const char* kNoPermission = "Keine Berechtigung";
inline constexpr const char* kNotADirectory = "Ist kein Verzeichnis";
inline constexpr const char* kIsADirectory = "Ist ein Verzeichnis";
inline constexpr const char* kExists = "Die Datei existiert bereits";
inline constexpr const char* kLinkLoop = "Zu viele Ebenen aus symbolischen Verknüpfungen";
inline constexpr const char* kNameTooLong = "Der Dateiname ist zu lang";
inline constexpr const char* kReadOnlyFileSystem = "Das Dateisystem ist nur lesbar";
inline constexpr const char* kNoSpace = "Auf dem Gerät ist kein Speicherplatz mehr verfügbar";
inline constexpr const char* kQuotaExceeded =
    "Der zugewiesene Plattenplatz (Quota) ist überschritten";
inline constexpr const char* kFileTooLarge = "Datei zu groß";
inline constexpr const char* kInOut = "Eingabe-/Ausgabefehler";
inline constexpr const char* kTooManyOpenFiles = "Zu viele offene Dateien";
inline constexpr const char* kSystemError = "Systemfehler ";  // followed by the error number
}  // namespace cause

// Sorting.
inline constexpr const char* kOutOfMemory = "Zu wenig Arbeitsspeicher";
inline constexpr const char* kNoCollation = "Die Sortierordnung kann nicht geladen werden";
inline constexpr const char* kLineTooLongToSort = "Eine Zeile ist zu lang zum Sortieren";
inline constexpr const char* kTooManyLinesToSort = "Zu viele Zeilen zum Sortieren";
inline constexpr const char* kNoSortKey = "Eine Zeile kann nicht sortiert werden";
inline constexpr const char* kListHasNulBytes =
    "Datei %s enthält Nullbytes und wird nicht sortiert, damit nichts verloren geht";

// Text that cannot be encoded or handed to Unicode processing.
inline constexpr const char* kTextTooLongForUnicode =
    "Ein Text ist zu lang für die Unicode-Verarbeitung (2 GB oder mehr)";
inline constexpr const char* kUnpairedSurrogate =
    "Der Text enthält ein ungültiges Zeichen (ein halbes Surrogatpaar)";

}  // namespace contacts::messages
