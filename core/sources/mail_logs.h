#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sources/log_deliveries.h"

namespace core {

/// Which mail server's logs an import reads.
enum class MailLogKind { Postfix, Exim, Journal };

/// The kind a user names ("postfix-log", "exim-log", "journal"), or nothing.
std::optional<MailLogKind> MailLogKindNamed(std::string_view name);

/// How a list's heading names the kind ("Postfix-Protokoll", ...).
const char* MailLogKindTitle(MailLogKind kind);

/// Reads the log files (oldest first, see OldestFirst) of kind and counts the recipients of the
/// organisation's delivered mail. A file that cannot be read fails with a German message; so
/// do files with lines of which none is of kind (the wrong --from).
MailLogReading ReadMailLogs(MailLogKind kind, const std::vector<std::string>& files,
                            const MailLogOptions& options);

}  // namespace core
