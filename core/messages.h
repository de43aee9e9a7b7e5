#pragma once

#include <string_view>

// Every German text the core produces, in one place. A "%s" stands for a path or a quoted
// entry, filled in by FormatMessage.
namespace core::messages {

// Reading and writing files.
inline constexpr const char* kCannotOpen = "Datei %s kann nicht geöffnet werden";
inline constexpr const char* kCannotCreate = "Datei %s kann nicht erstellt werden";
inline constexpr const char* kCannotLock = "Datei %s kann nicht gesperrt werden";
inline constexpr const char* kStreamWriteError = "Stream-Schreibfehler";
inline constexpr const char* kWaitingForLock = "Datei %s ist gesperrt; warte …";
inline constexpr const char* kLockWaitGaveUp =
    "Datei %s ist weiterhin gesperrt; Schreiben aufgegeben";
inline constexpr const char* kLockWaitCancelled = "Warten auf die gesperrte Datei %s abgebrochen";
inline constexpr const char* kRunCancelled = "Lauf abgebrochen; nichts geschrieben";
inline constexpr const char* kFileCreated = "Datei %s erstellt";
inline constexpr const char* kFileUnchanged = "Datei %s ist unverändert";
inline constexpr const char* kCannotReadFolder = "Verzeichnis %s kann nicht gelesen werden";
// An entry an exclusion file takes away: the entry, the file and line that excludes it.
inline constexpr const char* kEntryExcluded = "%s ausgeschlossen durch %s";
inline constexpr const char* kNoContactLists = "Keine Kontaktlisten (*.kontakt) in %s gefunden";
// The window's run reads lists from disk; an open editor's text is not among them.
inline constexpr const char* kUnsavedEditsLeftOut =
    "Ungespeicherte Änderungen in %s sind nicht enthalten";
inline constexpr const char* kHomeNotSet = "HOME ist nicht gesetzt";
inline constexpr const char* kTargetWouldBeContactList = "Das Ziel %s wäre eine Kontaktliste in %s";
inline constexpr const char* kTargetIsContactList = "Das Ziel %s ist eine der Kontaktlisten %s";
inline constexpr const char* kChangedSinceLoaded =
    "Die Datei %s wurde inzwischen geändert. Trotzdem speichern?";

// What a run finds beside a file that a killed writer left (a backup, a temporary file).
inline constexpr const char* kNotOurBackup =
    "%s ist keine Sicherung dieses Programms und bleibt liegen";
inline constexpr const char* kBackupOfOtherFile =
    "Die Sicherung %s gehört nicht zur jetzigen Datei %s und bleibt liegen";
inline constexpr const char* kBackupOutdated =
    "Die Sicherung %s passt nicht zum jetzigen Inhalt von %s und bleibt liegen";
inline constexpr const char* kBackupUnreadable =
    "Die Sicherung %s kann nicht gelesen werden und bleibt liegen";
inline constexpr const char* kBackupPutBack = "Datei %s aus der Sicherung %s wiederhergestellt";
inline constexpr const char* kBackupWouldBePutBack =
    "Datei %s würde aus der Sicherung %s wiederhergestellt";
inline constexpr const char* kLeftoverWouldGo =
    "%s, ein Rest eines abgebrochenen Schreibens, würde entfernt";
inline constexpr const char* kCannotPutBack = "Sicherung %s kann nicht zurückgeschrieben werden";
inline constexpr const char* kBackupKept =
    "Die Sicherung %s mit dem vorigen Inhalt von %s bleibt liegen; der nächste Lauf schreibt sie zurück";

// Why a file that others may have chosen is not read or written (the cause after the fixed text).
inline constexpr const char* kRefusedLink =
    "die Verknüpfung %s gehört %s, und in ihr Verzeichnis dürfen auch andere schreiben";
inline constexpr const char* kForeignTarget =
    "die Datei gehört %s, und in ihr Verzeichnis dürfen auch andere schreiben";

// The import's input/output errors, by the failed step's error.
inline constexpr const char* kFileNotFound = "Datei nicht gefunden";
inline constexpr const char* kInvalidFileName = "Ungültiger Dateiname";
inline constexpr const char* kTooManyOpenFiles = "Zu viele geöffnete Dateien";
inline constexpr const char* kFileAccessDenied = "Dateizugriff verweigert";
inline constexpr const char* kInOutError = "E/A-Fehler %s";  // the error number
inline constexpr const char* kNotRegularFile = "%s ist keine reguläre Datei";
// A list name that would leave the contact folder or name no list (quoted).
inline constexpr const char* kInvalidListName =
    "Ungültiger Listenname %s: er darf weder leer sein noch / enthalten noch . oder .. sein";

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
inline constexpr const char* kNoLocks = "Keine Sperren verfügbar";
inline constexpr const char* kNotImplemented = "Funktion nicht implementiert";
inline constexpr const char* kNotSupported = "Die Operation wird nicht unterstützt";
inline constexpr const char* kBrokenPipe = "Datenübergabe unterbrochen (broken pipe)";
inline constexpr const char* kBadDescriptor = "Ungültiger Dateideskriptor";
inline constexpr const char* kSystemError = "Systemfehler %s";  // the error number
}  // namespace cause

// Why an entry gives no domain a mail filter takes.
namespace domain {
inline constexpr const char* kEmpty = "leere Domain";
inline constexpr const char* kSecondAt = "weiteres @ in der Domain";
inline constexpr const char* kTrailingDot = "Punkt am Ende der Domain";
inline constexpr const char* kTooLong = "Domain länger als 253 Bytes";
inline constexpr const char* kInvalid = "ungültige Domain";
inline constexpr const char* kDisallowed = "Zeichen, die eine Domain nicht enthalten kann";
inline constexpr const char* kEmptyLabel = "leerer Namensteil";
inline constexpr const char* kLabelTooLong = "Namensteil länger als 63 Zeichen";
inline constexpr const char* kNameTooLong = "Domain länger als 253 Zeichen";
inline constexpr const char* kLeadingHyphen = "Bindestrich am Anfang eines Namensteils";
inline constexpr const char* kTrailingHyphen = "Bindestrich am Ende eines Namensteils";
inline constexpr const char* kHyphen34 = "Bindestriche an 3. und 4. Stelle";
inline constexpr const char* kLeadingCombiningMark =
    "Namensteil beginnt mit einem Kombinationszeichen";
inline constexpr const char* kPunycode = "ungültiges Punycode";
inline constexpr const char* kAceLabel = "ungültiges A-Label (xn--…)";
inline constexpr const char* kLabelHasDot = "Punkt in einem Namensteil";
inline constexpr const char* kBidi = "unzulässige Mischung der Schreibrichtungen";
inline constexpr const char* kContextJ = "unzulässiges Verbindungszeichen";
inline constexpr const char* kContextOPunctuation = "unzulässiges Satzzeichen";
inline constexpr const char* kContextODigits = "Ziffern aus verschiedenen Schriften";
}  // namespace domain

// What lint finds in a contact list; "%s" takes quoted entries, numbers and paths in order.
namespace lint {
inline constexpr const char* kUtf16 =
    "Die Liste sieht nach UTF-16 aus und ergibt so keine Einträge; sie muss als UTF-8 oder "
    "Windows-1252 gespeichert sein.";
inline constexpr const char* kNulEndsList =
    "Ein NUL-Byte beendet das Lesen der Liste; die %s Bytes ab ihm werden nicht gelesen.";
inline constexpr const char* kNulEndsLineAndList =
    "Ein NUL-Byte schneidet die Zeile ab und das Lesen der Liste; die %s Bytes ab ihm werden "
    "nicht gelesen.";
inline constexpr const char* kNulCutsLine =
    "Ein NUL-Byte schneidet die Zeile ab: sie ergibt nur %s; die %s Bytes ab ihm werden nicht "
    "gelesen.";
inline constexpr const char* kNoEntry =
    "Die Zeile ergibt keinen Eintrag: sie enthält kein @ und ist kein Kommentar (; oder #).";
inline constexpr const char* kCommentWithAddress =
    "Der Kommentar enthält ein @ und ergibt so den Eintrag %s: eine Zeile mit @ zählt immer, "
    "auch hinter ; oder #.";
inline constexpr const char* kCut = "Der Eintrag wird nach %s Zeichen abgeschnitten: %s …";
inline constexpr const char* kSpaces =
    "Leerzeichen oder Tabulator um die Domain in %s: twexlist.txt behält sie, ein Filter, der "
    "die Datei wörtlich liest, findet den Eintrag nicht; die Formate postfix, exim und rspamd "
    "schreiben die Domain ohne sie.";
inline constexpr const char* kSpaceBeforeAt =
    "%s hat ein Leerzeichen oder einen Tabulator vor dem @ und ist so keine Adresse; die "
    "Zeile ergibt trotzdem %s.";
inline constexpr const char* kInvalidDomain =
    "%s ist keine gültige Domain für einen Mailfilter: %s.";
// The number of spellings, how they differ, then each spelling with its lists and lines.
inline constexpr const char* kVariants =
    "%s Schreibweisen derselben Domain unterscheiden sich %s und ergeben doch je einen eigenen "
    "Eintrag: %s.";
inline constexpr const char* kOnlyInEncoding = "nur in der Kodierung";
inline constexpr const char* kOnlyInCase = "nur in der Groß-/Kleinschreibung";
inline constexpr const char* kOnlyInEncodingOrCase =
    "nur in der Kodierung oder der Groß-/Kleinschreibung";
inline constexpr const char* kSingleLabel =
    "%s nennt eine Domain ohne Punkt: der Eintrag gilt für eine ganze Top-Level-Domain oder "
    "einen lokalen Namen.";
inline constexpr const char* kInvisible =
    "%s enthält ein unsichtbares Zeichen (%s), das die Mailfilter-Formate weglassen: dort steht "
    "%s.";
inline constexpr const char* kUnusualDot =
    "%s trennt Namensteile mit %s statt eines Punkts; die Mailfilter-Formate schreiben %s.";
inline constexpr const char* kMixedScripts =
    "%s mischt Schriften im Namensteil %s, wie es gefälschte Domains tun.";
}  // namespace lint

// Importing address books and sent mail; "%s" takes paths, counts, origins and values in order.
namespace source {
inline constexpr const char* kNoAddressFound = "Keine Adresse in %s gefunden: %s";
inline constexpr const char* kNoItems = "sie enthält keine %s";
inline constexpr const char* kItemsWithoutAddress = "%s ohne E-Mail-Adresse";
inline constexpr const char* kNoneSentOften = "keine Adresse erhielt mindestens %s der %s";
inline constexpr const char* kSummary = "%s aus %s";
inline constexpr const char* kSkipped = "%s übersprungen: %s";
inline constexpr const char* kExcluded = "%s ausgeschlossen";
inline constexpr const char* kAddressOne = "1 Adresse";
inline constexpr const char* kAddresses = "%s Adressen";
inline constexpr const char* kImportedFrom = "Importiert aus %s (%s): %s";
// The comment above an imported address; explain and lint show what follows "# ".
inline constexpr std::string_view kOriginComment = "# Herkunft: ";
inline constexpr const char* kMoreOrigins = "und %s weitere";
inline constexpr const char* kNotAnAddress = "%s: %s ist keine E-Mail-Adresse";
inline constexpr const char* kCard = "Karte %s";  // its name in quotes, or its number
inline constexpr const char* kAgent = "Vertreter";
inline constexpr const char* kAgentNamed = "Vertreter %s";
inline constexpr const char* kRow = "Zeile %s";
inline constexpr const char* kRowNamed = "Zeile %s %s";  // its number, its person in quotes
inline constexpr const char* kExchangePath = "%s: Exchange-Pfad statt Adresse (Typ EX)";
inline constexpr const char* kRecord = "Eintrag %s";  // its cn in quotes, or its number
inline constexpr const char* kUrlNotRead = "%s: Wert aus der URL %s nicht gelesen";
inline constexpr const char* kBadBase64 = "%s: %s ist kein gültiges Base64";
// The line a record starts on, and the record's kind: kCardNoun, kRowRecord, kEntryNoun.
inline constexpr const char* kTooLarge = "Zeile %s: %s größer als 1 MB, übersprungen";
inline constexpr const char* kCardNoun = "Karte";
inline constexpr const char* kRowRecord = "Datensatz";
inline constexpr const char* kEntryNoun = "Eintrag";
inline constexpr const char* kSentTo = "%s an diese Adresse, zuletzt am %s";
inline constexpr const char* kSentToUndated = "%s an diese Adresse";
inline constexpr const char* kCardOne = "1 Karte";
inline constexpr const char* kCards = "%s Karten";
inline constexpr const char* kCardsNoun = "Karten (BEGIN:VCARD)";
inline constexpr const char* kRowOne = "1 Zeile";
inline constexpr const char* kRows = "%s Zeilen";
inline constexpr const char* kRowsNoun = "Zeilen unter der Kopfzeile";
inline constexpr const char* kRecordOne = "1 Eintrag";
inline constexpr const char* kRecords = "%s Einträge";
inline constexpr const char* kRecordsAfterAus = "%s Einträgen";
inline constexpr const char* kRecordsNoun = "Einträge (dn:)";
inline constexpr const char* kMessageOne = "1 Nachricht";
inline constexpr const char* kMessages = "%s Nachrichten";
inline constexpr const char* kMessagesNoun = "gesendeten Nachrichten";
// The kind an import read its source as, and what it found.
inline constexpr const char* kReadAs = "Gelesen als %s: %s";
inline constexpr const char* kLinesPrefixed = "%s übernommen, Domains mit *@ davor";
inline constexpr const char* kLinesKept = "%s unverändert übernommen";
inline constexpr const char* kNulInLines = "Achtung: NUL-Zeichen in %s, zuerst in Zeile %s";
inline constexpr const char* kLineOne = "1 Zeile";
inline constexpr const char* kLines = "%s Zeilen";
inline constexpr const char* kNotText = "%s ist keine Textdatei (%s) und wurde nicht importiert";
inline constexpr const char* kZipArchive = "ZIP-Archiv, etwa XLSX, DOCX oder ODS";
inline constexpr const char* kPdfDocument = "PDF-Dokument";
inline constexpr const char* kBinaryData = "Binärdaten";
}  // namespace source

// ICU failing where it never should.
inline constexpr const char* kNoIdna = "ICU-IDNA nicht verfügbar: %s";
inline constexpr const char* kNoScriptCheck = "ICU-Schriftprüfung nicht verfügbar: %s";

// Entries the mail-filter formats leave out or narrow, and the list of shared mail providers.
inline constexpr const char* kProviderLineInvalid =
    "Liste der Mail-Anbieter %s, Zeile %s: »%s« ist keine Domain (%s)";
inline constexpr const char* kProviderNameWithDot = "vor .* steht ein Name ohne Punkt";
namespace filter {
inline constexpr const char* kInvalidDomain =
    "%s ergibt keine gültige Domain (%s) und fehlt in der Ausgabe.";
inline constexpr const char* kPublicSuffix =
    "%s nennt die öffentliche Endung %s, unter der jeder Domains anmelden kann, und fehlt in der "
    "Ausgabe.";
inline constexpr const char* kProviderWithoutAddress =
    "%s nimmt jeden Absender des Mail-Anbieters %s aus, doch keine Kontaktliste nennt dort eine "
    "gültige Adresse; der Eintrag fehlt in der Ausgabe.";
inline constexpr const char* kProviderPatternNarrowed =
    "%s gibt keine eigene Zeile: beim Mail-Anbieter %s stehen nur die gelisteten Adressen in der "
    "Tabelle.";
inline constexpr const char* kInvalidAddress =
    "%s ist keine gültige Adresse beim Mail-Anbieter %s und fehlt in der Ausgabe.";
// The address line, the provider, then the entry twice.
inline constexpr const char* kProviderAddressOnly =
    "%s ist eine Adresse beim Mail-Anbieter %s, den jeder nutzen kann: twexlist.txt lässt %s "
    "deshalb weg, statt jeden Absender dort auszunehmen. Eine eigene Zeile %s nimmt den ganzen "
    "Anbieter aus.";
// The entry, twice: what explain adds when only addresses give a provider's entry.
inline constexpr const char* kProviderEntryLeftOut =
    "twexlist.txt lässt %s weg: nur Adressen beim Mail-Anbieter ergeben ihn. Eine eigene Zeile "
    "%s nimmt den ganzen Anbieter aus.";
}  // namespace filter
namespace lint {
inline constexpr const char* kExcludedBy = "ausgeschlossen durch %s %s";
inline constexpr const char* kExcludedLine = "%s ist %s";
inline constexpr const char* kSharedProvider =
    "%s nimmt in twexlist.txt jeden Absender des Mail-Anbieters %s aus, den jeder nutzen kann; "
    "die Formate postfix, exim und rspamd nur die gelisteten Adressen.";
inline constexpr const char* kSharedProviderWithoutAddress =
    "%s nennt den Mail-Anbieter %s, doch keine Kontaktliste nennt dort eine gültige Adresse: "
    "die Formate postfix, exim und rspamd lassen den Eintrag weg.";
inline constexpr const char* kPublicSuffix =
    "%s nennt die öffentliche Endung %s, unter der jeder Domains anmelden kann: twexlist.txt "
    "nimmt so jeden Absender darunter aus, die Formate postfix, exim und rspamd lassen den "
    "Eintrag weg.";
}  // namespace lint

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

// greylist-cli's refusals of a wrong call; "%s" is the value given.
namespace cli {
inline constexpr const char* kMaxLossInvalid =
    "--max-loss erwartet einen Prozentsatz von 0 bis 100, nicht »%s«";
inline constexpr const char* kMaxLossWithComma =
    "--max-loss erwartet einen Prozentsatz von 0 bis 100 mit Punkt statt Komma (etwa 12.5), "
    "nicht »%s«";
}  // namespace cli

// Why the guard keeps the whitelist there: one clause, about that whitelist, that each front
// end puts into its own sentence.
namespace guard {
inline constexpr const char* kUnreadable =
    "sie enthält NUL-Bytes und kann nicht gelesen werden, so dass sich nicht sagen lässt, was "
    "wegfiele";
// Put before the rule: a whitelist in another format seems to lose every entry.
inline constexpr const char* kOtherFormat = "sie steht im Format %s, die neue im Format %s; ";
inline constexpr const char* kWouldBeEmpty =
    "sie wäre leer statt %s Einträge (eine leere Whitelist ersetzt nie eine volle)";
inline constexpr const char* kLosesTooMuch =
    "sie hätte %s statt %s Einträge, %s Einträge fielen weg (erlaubt: höchstens %s %)";
}  // namespace guard

// What the sent-mail readers skip, each "%s" the count, then where the first one was; and
// their failures.
namespace sent {
inline constexpr const char* kDeleted = "gelöscht, aber nicht entfernt: %s (zuerst %s)";
inline constexpr const char* kDraft = "Entwürfe oder noch nicht gesendet: %s (zuerst %s)";
inline constexpr const char* kAutomatic = "automatisch gesendet (Auto-Submitted): %s (zuerst %s)";
inline constexpr const char* kNoDate = "ohne lesbares Datum: %s (zuerst %s)";
inline constexpr const char* kHeaderTooLarge = "Nachrichtenkopf zu groß: %s (zuerst %s)";
inline constexpr const char* kUnreadableFile = "Dateien nicht lesbar: %s (zuerst %s)";
inline constexpr const char* kDomainLiteral =
    "Adressen mit IP-Adresse statt Domain: %s (zuerst %s)";
inline constexpr const char* kUnreadableAddress = "unlesbare Adressen: %s (zuerst %s)";
inline constexpr const char* kMessageNumber = "Nachricht %s";
// The recipients an import's options left out, for the end of its summary.
inline constexpr const char* kLeftOut = "weggelassen: %s";
inline constexpr const char* kRecipients = "%s Empfänger";
inline constexpr const char* kTooFewMessages = "%s mit weniger als %s Nachrichten";
inline constexpr const char* kOnlyBeforeSince = "%s nur in Nachrichten vor %s";
// The source, the messages from other senders, all messages with a sender, the usual senders.
inline constexpr const char* kLooksReceived =
    "%s sieht nach empfangener statt gesendeter Post aus: %s der %s Nachrichten kommen von "
    "anderen als den %s häufigsten Absendern";
inline constexpr const char* kInvalidSince = "Ungültiges Datum %s: erwartet wird JJJJ-MM-TT";
inline constexpr const char* kNotMbox =
    "Datei %s ist keine mbox-Datei: sie beginnt nicht mit »From «";
inline constexpr const char* kNotMaildir =
    "Verzeichnis %s ist kein Maildir-Ordner: ihm fehlen cur und new";
}  // namespace sent

// Importing a mail server's logs; "%s" takes names, counts and days in order.
namespace log {
inline constexpr const char* kStdinName = "Standardeingabe";
inline constexpr const char* kCannotReadStdin = "Die Standardeingabe kann nicht gelesen werden";
inline constexpr const char* kCannotRead = "Protokoll %s kann nicht gelesen werden: %s";
inline constexpr const char* kGzipCutShort = "die gzip-Datei endet mitten im Datenstrom";
inline constexpr const char* kGzipDamaged = "die gzip-Daten sind beschädigt";
inline constexpr const char* kNoLogLines = "Keine Zeile im Format %s in %s gefunden";
inline constexpr const char* kPostfixTitle = "Postfix-Protokoll";
inline constexpr const char* kEximTitle = "Exim-Protokoll";
inline constexpr const char* kJournalTitle = "Journal";
// The comments that keep a list's state: how far the logs were read, and recipients not yet
// sent to often enough, whose "@" the comment writes as "(at)".
inline constexpr std::string_view kReadUpTo = "# Protokoll gelesen bis ";
inline constexpr std::string_view kDeliveredThen = "; dabei zugestellt: ";
inline constexpr std::string_view kTooFewYet = "# Noch zu selten: ";
inline constexpr const char* kByHand = "von Hand eingetragen";
inline constexpr const char* kSummary = "%s in der Liste (%s neu, %s abgelaufen) aus %s";
inline constexpr const char* kLongLines = "überlange Zeilen: %s (zuerst %s)";
inline constexpr const char* kRefused =
    "Kontaktliste %s nicht ersetzt: sie hätte %s statt %s Adressen, %s fielen weg (erlaubt: "
    "höchstens die Hälfte). Mit --force wird sie trotzdem geschrieben";
}  // namespace log

}  // namespace core::messages
