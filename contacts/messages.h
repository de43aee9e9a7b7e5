#pragma once

// The program's fixed German texts that the core itself produces.
namespace contacts::messages {

inline constexpr const char* kCannotOpen = "Datei %s kann nicht geöffnet werden";
inline constexpr const char* kCannotCreate = "Datei %s kann nicht erstellt werden";
inline constexpr const char* kCannotLock = "Datei %s kann nicht gesperrt werden";
inline constexpr const char* kStreamWriteError = "Stream-Schreibfehler";
inline constexpr const char* kFileCreated = "Datei %s erstellt";
inline constexpr const char* kFileUnchanged = "Datei %s ist unverändert";
inline constexpr const char* kCannotReadFolder = "Verzeichnis %s kann nicht gelesen werden";
inline constexpr const char* kOutOfMemory = "Zu wenig Arbeitsspeicher";
inline constexpr const char* kNoCollation = "Die Sortierordnung kann nicht geladen werden";
inline constexpr const char* kLineTooLongToSort = "Eine Zeile ist zu lang zum Sortieren";
inline constexpr const char* kTooManyLinesToSort = "Zu viele Zeilen zum Sortieren";
inline constexpr const char* kNoSortKey = "Eine Zeile kann nicht sortiert werden";
inline constexpr const char* kTextTooLongForUnicode =
    "Ein Text ist zu lang für die Unicode-Verarbeitung (2 GB oder mehr)";
inline constexpr const char* kUnpairedSurrogate =
    "Der Text enthält ein ungültiges Zeichen (ein halbes Surrogatpaar)";

}  // namespace contacts::messages
