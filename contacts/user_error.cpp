/*
 * Fills the first "%s" of a message and closes a text with a full stop.
 */
#include "contacts/user_error.h"

namespace contacts {

std::string FormatMessage(std::string_view pattern, std::string_view argument) {
    std::string text(pattern);
    if (const auto at = text.find("%s"); at != std::string::npos) {
        text.replace(at, 2, argument);
    }
    return text;
}

std::string WithFullStop(std::string text) {
    // The cast makes UTF-8 bytes compare above '.', so a text ending in an umlaut gets its stop
    // too.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text.push_back('.');
    }
    return text;
}

}  // namespace contacts
