#pragma once

// A mail server's log read from the fuzz input: the reading ends in a German error or gives
// distinct recipients, each an address with "@", sent to at least once on a valid day, and
// a mark no earlier than nothing when any line was read.
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "core/sources/mail_date.h"
#include "core/sources/mail_logs.h"
#include "core/user_error.h"
#include "input_file.h"

inline void CheckMailLog(core::MailLogKind kind, std::string_view bytes) {
    static InputFile input;
    core::MailLogOptions options;
    options.now = 1'797'768'000;  // 2026-12-20, so the BSD year does not drift between runs
    core::MailLogReading reading;
    try {
        reading = core::ReadMailLogs(kind, {input.Holding(bytes)}, options);
    } catch (const core::UserError& error) {
        if (std::string_view(error.what()).empty()) {
            std::abort();
        }
        return;
    }
    std::set<std::string> seen;
    for (const core::SentAddress& address : reading.mail.addresses) {
        if (address.messages == 0 || address.address.find('@') == std::string::npos ||
            !core::IsIsoDay(address.lastSent) || !seen.insert(address.address).second) {
            std::abort();
        }
    }
    if (!reading.mail.addresses.empty() && reading.readUpTo.empty()) {
        std::abort();
    }
}
