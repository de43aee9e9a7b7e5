// A CardDAV server's multistatus answer: any bytes give cards or a German error, never a crash,
// and every card taken is text the answer held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "carddav/multistatus.h"
#include "core/user_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    try {
        for (const carddav::ResourceInAnswer& card :
             carddav::ReadMultistatus(input, "https://h/")) {
            // Entities expand to at most a few bytes each; nothing grows beyond the answer.
            if (card.vcard.size() + card.href.size() + card.etag.size() > 4 * size + 16) {
                std::abort();
            }
        }
    } catch (const core::UserError&) {
    }
    return 0;
}
