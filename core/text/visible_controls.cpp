/*
 * Decides which characters must not be printed raw and spells such a character out in ASCII.
 */
#include "core/text/visible_controls.h"

#include <cstdio>

namespace core {

bool IsHiddenControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

std::string EscapedControl(char32_t c) {
    switch (c) {
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default: {
            char escaped[12];
            std::snprintf(escaped, sizeof escaped, c < 0x80 ? "\\x%02x" : "\\u%04x",
                          static_cast<unsigned>(c));
            return escaped;
        }
    }
}

}  // namespace core
