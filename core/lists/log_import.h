#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sources/mail_logs.h"

namespace core {

struct LogImportRequest {
    MailLogKind kind = MailLogKind::Postfix;
    std::vector<std::string> files;  // "-" for standard input; read oldest first
    std::string contactFolder;
    std::string name;  // the list's name without ".kontakt"; empty: the kind's
    std::size_t minMessages = 2;
    std::string since;                  // "YYYY-MM-DD" or empty
    std::optional<int> expireAfterDays;  // none: nothing expires
    std::time_t now = 0;                // decides a BSD syslog time's year; 0: the clock
};

/// The list a mail server's logs make, merged with the list of that name there, not yet
/// written.
struct PreparedLogImport {
    std::string destination;
    bool unchanged = false;  // the list there holds exactly these bytes
    std::string bytes;
    std::size_t addresses = 0;
    std::size_t previousAddresses = 0;
    std::string summary;

    /// The import's guard: more than half of the list's addresses would go.
    bool losesTooMuch() const { return 2 * addresses < previousAddresses; }
};

/// Reads the logs (oldest first) and merges what they show into the contact list NAME.kontakt:
/// each recipient of the organisation's delivered mail with how many messages went there and
/// the day of the last one, in "# Herkunft: …" comments without "@". The list keeps in its
/// comments how far the logs were read and the recipients not yet sent to minMessages times, so
/// that reading the same logs again changes nothing and overlapping logs count each delivery
/// once. With expireAfterDays, an address whose last message is more than that many days older
/// than the newest line read (of these logs or the earlier ones) goes. Fails with a German
/// message, writing nothing.
PreparedLogImport PrepareLogImport(const LogImportRequest& request);

/// Writes a prepared list that is not unchanged, atomically.
void WriteLogImport(const PreparedLogImport& prepared);

/// "Kontaktliste ... nicht ersetzt: sie hätte N statt M Adressen, ..." for a refused import.
std::string LogImportRefusal(const PreparedLogImport& prepared);

}  // namespace core
