#include "cli/json.h"

#include <cstdio>

#include "contacts/text_codec.h"

namespace cli {

std::string JsonString(std::string_view bytes) {
    const std::string utf8 = contacts::AsUtf8(bytes);
    std::string json = "\"";
    for (const char c : utf8) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            json += escaped;
        } else {
            json += c;
        }
    }
    return json + '"';
}

}  // namespace cli
