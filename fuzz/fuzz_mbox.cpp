// An mbox read by the sent-mail reader: it fails exactly when the bytes do not start with a
// "From " line, and otherwise gives distinct recipients, each sent to in at least one and at
// most all of the counted messages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "core/sources/sent_mail.h"
#include "core/user_error.h"
#include "input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static InputFile input;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool mbox = bytes.empty() || bytes.starts_with("From ");
    core::SentMailReading reading;
    try {
        reading = core::ReadSentMbox(input.Holding(bytes), {.minMessages = 1, .since = {}});
    } catch (const core::UserError&) {
        if (mbox) {
            std::abort();
        }
        return 0;
    }
    if (!mbox) {
        std::abort();
    }
    std::set<std::string> seen;
    for (const core::SentAddress& address : reading.addresses) {
        if (address.messages == 0 || address.messages > reading.messages ||
            address.address.find('@') == std::string::npos ||
            !seen.insert(address.address).second) {
            std::abort();
        }
    }
    return 0;
}
