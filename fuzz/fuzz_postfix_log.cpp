// Postfix's syslog lines (RFC 3339 or BSD times) read as the log import does; see mail_log_check.h for what holds.
#include <cstddef>
#include <cstdint>

#include "mail_log_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckMailLog(core::MailLogKind::Postfix,
                 std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
