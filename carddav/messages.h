/*
 * Collects the client's user-visible wording in one place, as format strings and as fragments that
 * are put into them. The placeholders are filled from left to right, so their number and order
 * must match the values passed at the place of use. Fragments, such as the reasons for a missing
 * login and the texts in namespace cause, begin in the middle of a sentence and carry no full
 * stop, because another message surrounds them. A change of wording therefore has to be read
 * together with the message that takes it in.
 */
#pragma once

// The German texts of the address-book client. A "%s" stands for an address, a path or a
// number, filled in by core::FormatMessage. Every address is shown without its user part.
namespace carddav::messages {

inline constexpr const char* kNotAnAddress = "%s ist keine http- oder https-Adresse";
inline constexpr const char* kCredentialsInAddress =
    "Die Adresse %s enthält Zugangsdaten; sie gehören in die netrc-Datei oder in "
    "GREYLIST_CARDDAV_PASSWORD, nie auf die Befehlszeile";
// The netrc messages here take the file's path and nothing else; the file's contents do not appear
// in them.
inline constexpr const char* kNetrcOpenToOthers =
    "Die Datei %s mit den Zugangsdaten darf nur für ihren Besitzer lesbar sein (chmod 600)";
inline constexpr const char* kNetrcNotOurs =
    "Die Datei %s mit den Zugangsdaten gehört einem anderen Benutzer";
// Covers a failed open other than a missing file or a link, and also a failed fstat or read.
inline constexpr const char* kNetrcUnreadable =
    "Die Datei %s mit den Zugangsdaten kann nicht gelesen werden";
// Used for a path the caller named; a missing default file leads to kNoLoginAnywhere instead.
inline constexpr const char* kNetrcMissing = "Die Datei %s mit den Zugangsdaten gibt es nicht";
inline constexpr const char* kNetrcNotRegular =
    "Die Datei %s mit den Zugangsdaten ist keine reguläre Datei";
inline constexpr const char* kNetrcLink =
    "Die Datei %s mit den Zugangsdaten ist ein symbolischer Link; ihm wird nicht gefolgt";

// Where a login came from and why there was none, for the message of a refused login.
inline constexpr const char* kFromEnvironment =
    "aus GREYLIST_CARDDAV_USER und GREYLIST_CARDDAV_PASSWORD";
// Path, then line number, for instance "aus /home/x/.netrc, Zeile 3"; it becomes
// Credentials::source.
inline constexpr const char* kFromNetrcLine = "aus %s, Zeile %s";
inline constexpr const char* kFromDialog = "im Anmeldefenster eingegeben";
// Path, then host. This and the next two are clauses that end up in Login::whyNone and fit after
// the "aber" of kLoginMissing.
inline constexpr const char* kNoMachineLine =
    "%s hat keine Zeile »machine %s« und keine Zeile »default«";
inline constexpr const char* kNoLoginAnywhere =
    "weder GREYLIST_CARDDAV_PASSWORD noch eine netrc-Datei (%s) gibt eine an";
// Without a placeholder, since there is no path to show when HOME gives none.
inline constexpr const char* kNoNetrcPath =
    "weder GREYLIST_CARDDAV_PASSWORD noch eine netrc-Datei (HOME ist nicht gesetzt) gibt eine an";

// Address, then a phrase from CurlFailureCause, as in kUntrusted and kTransferFailed.
inline constexpr const char* kUnreachable = "Der Server von %s ist nicht erreichbar: %s";
// Address, then the limit in seconds. The number is Timeouts::total, which is why the text speaks
// of the whole import.
inline constexpr const char* kTimedOutFetching =
    "Beim Abholen von %s ist die Zeit abgelaufen (Zeitlimit %s s für den ganzen Import)";
// Differs from the previous one in the phase: here the answer had arrived, and reading it took too
// long.
inline constexpr const char* kTimedOutReading =
    "Beim Lesen der Antwort von %s ist die Zeit abgelaufen (Zeitlimit %s s für den ganzen "
    "Import)";
inline constexpr const char* kUntrusted =
    "Das Zertifikat des Servers von %s ist nicht vertrauenswürdig: %s";
inline constexpr const char* kTransferFailed = "Die Übertragung von %s ist gescheitert: %s";
// The text says unpacked because TakeBody counts the bytes after decompression; a smaller
// compressed answer can exceed the limit.
inline constexpr const char* kAnswerTooLarge = "Die Antwort von %s ist entpackt größer als 256 MB";
// Address, user, origin of the login, HTTP status. The origin is a phrase like kFromNetrcLine, so
// it must read well after "Zugangsdaten".
inline constexpr const char* kLoginRefused =
    "Der Server von %s lehnt die Anmeldung als »%s« ab (Zugangsdaten %s; HTTP %s)";
inline constexpr const char* kLoginMissing =
    "Der Server von %s verlangt eine Anmeldung (HTTP 401), aber %s";
inline constexpr const char* kForbidden =
    "%s ist kein Adressbuch, oder der Benutzer darf es nicht lesen (HTTP 403)";
inline constexpr const char* kNotABookButBooksBelow =
    "%s ist kein Adressbuch; darunter liegen die Adressbücher %s";
inline constexpr const char* kHttpError = "Der Server von %s antwortet mit HTTP %s";
inline constexpr const char* kNotAnAddressBook = "Die Antwort von %s ist keine vCard-Sammlung (%s)";
inline constexpr const char* kForeignRedirect =
    "%s leitet auf einen anderen Server um (%s); dem wird nicht gefolgt";
inline constexpr const char* kTooManyRedirects = "%s leitet zu oft um";
// The second value is either a note about a forbidden DTD or the line at which parsing stopped,
// such as "Zeile 7".
inline constexpr const char* kBadXml = "Die Antwort von %s ist kein gültiges XML: %s";

// Causes of a failed transfer, after "gescheitert: " and the like.
namespace cause {
// Lower case where German grammar allows it, since each cause follows a colon.
inline constexpr const char* kUnsupportedScheme = "nur http- und https-Adressen werden abgerufen";
inline constexpr const char* kBadAddress = "die Adresse ist ungültig";
inline constexpr const char* kUnknownHost = "Rechnername unbekannt";
inline constexpr const char* kUnknownProxy = "Proxy unbekannt";
inline constexpr const char* kRefused = "Verbindung abgelehnt";
inline constexpr const char* kProxyFailed = "der Proxy lässt die Verbindung nicht zu";
inline constexpr const char* kGarbled = "die Antwort des Servers ist kein gültiges HTTP";
inline constexpr const char* kIncomplete = "die Antwort ist unvollständig";
inline constexpr const char* kEmpty = "leere Antwort";
inline constexpr const char* kBroken = "Verbindung abgebrochen";
inline constexpr const char* kBadEncoding = "die Antwort ist fehlerhaft komprimiert";
inline constexpr const char* kTls = "TLS-Verbindung gescheitert";
// One phrase for an untrusted certificate and for a wrong host name, because curl reports both
// with the same code.
inline constexpr const char* kCertificate = "Zertifikat oder Name passen nicht";
inline constexpr const char* kCaFile = "die CA-Datei kann nicht gelesen werden";
inline constexpr const char* kRevocationFile = "die Sperrliste (CRL) kann nicht gelesen werden";
inline constexpr const char* kIssuer = "der Aussteller des Zertifikats passt nicht";
inline constexpr const char* kCipher = "keine gemeinsame Verschlüsselung mit dem Server";
inline constexpr const char* kClientCertificate = "der Server verlangt ein Client-Zertifikat";
inline constexpr const char* kHttp2 = "Fehler im HTTP/2-Protokoll";
inline constexpr const char* kAuthentication = "das Anmeldeverfahren des Servers scheiterte";
inline constexpr const char* kMemory = "zu wenig Arbeitsspeicher";
// The one cause with a placeholder; CurlFailureCause fills in the number before it returns the
// text.
inline constexpr const char* kOther = "unerwarteter Fehler der Netzwerkbibliothek (Nummer %s)";
}  // namespace cause

// Name of the list, then the reason for keeping the old one; the closing hint names command-line
// options, whereas kLossQuestion asks in a window.
inline constexpr const char* kBookRefused =
    "Kontaktliste %s nicht ersetzt: %s. Mit --force (oder --max-loss) wird sie trotzdem "
    "geschrieben";
inline constexpr const char* kBookSource = "Adressbuch %s";

// The window's login for one fetch.
inline constexpr const char* kLoginTitle = "Anmeldung am Adressbuch";
// After the refusal: the login typed here is used once.
inline constexpr const char* kLoginPrompt =
    "Benutzer und Passwort gelten nur für diesen Abruf und werden nirgends gespeichert; für "
    "den nächtlichen Abruf gehören sie in die netrc-Datei.";
inline constexpr const char* kLossQuestion = "Kontaktliste %s: %s. Trotzdem speichern?";

}  // namespace carddav::messages
