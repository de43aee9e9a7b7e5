#pragma once

// The German texts of the address-book client. A "%s" stands for an address or a path, filled
// in by core::FormatMessage.
namespace carddav::messages {

inline constexpr const char* kNotAnAddress = "%s ist keine http- oder https-Adresse";
inline constexpr const char* kCredentialsInAddress =
    "Die Adresse %s enthält Zugangsdaten; sie gehören in die netrc-Datei oder in "
    "GREYLIST_CARDDAV_PASSWORD, nie auf die Befehlszeile";
inline constexpr const char* kNetrcOpenToOthers =
    "Die Datei %s mit den Zugangsdaten darf nur für ihren Besitzer lesbar sein (chmod 600)";
inline constexpr const char* kNetrcNotOurs =
    "Die Datei %s mit den Zugangsdaten gehört einem anderen Benutzer";
inline constexpr const char* kNetrcUnreadable =
    "Die Datei %s mit den Zugangsdaten kann nicht gelesen werden";

inline constexpr const char* kUnreachable = "Der Server von %s ist nicht erreichbar: %s";
inline constexpr const char* kTimedOut = "Der Server von %s antwortet nicht rechtzeitig";
inline constexpr const char* kUntrusted =
    "Das Zertifikat des Servers von %s ist nicht vertrauenswürdig: %s";
inline constexpr const char* kTransferFailed = "Die Übertragung von %s ist gescheitert: %s";
inline constexpr const char* kAnswerTooLarge = "Die Antwort von %s ist größer als 256 MB";
inline constexpr const char* kLoginRefused = "Der Server von %s lehnt die Anmeldung ab (HTTP %s)";
inline constexpr const char* kHttpError = "Der Server von %s antwortet mit HTTP %s";
inline constexpr const char* kNotAnAddressBook = "Die Antwort von %s ist keine vCard-Sammlung (%s)";
inline constexpr const char* kForeignRedirect =
    "%s leitet auf einen anderen Server um (%s); dem wird nicht gefolgt";
inline constexpr const char* kTooManyRedirects = "%s leitet zu oft um";
inline constexpr const char* kBadXml = "Die Antwort von %s ist kein gültiges XML: %s";

inline constexpr const char* kBookRefused =
    "Kontaktliste %s nicht ersetzt: sie hätte %s statt %s Adressen, %s fielen weg (erlaubt: "
    "höchstens die Hälfte). Mit --force wird sie trotzdem geschrieben";
inline constexpr const char* kBookSource = "Adressbuch %s";

}  // namespace carddav::messages
