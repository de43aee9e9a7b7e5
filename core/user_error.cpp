/*
 * Builds the texts of errors: patterns are filled in when the error is made, and the path kept
 * beside the text lets a later step put it in front if needed.
 */
#include "core/user_error.h"

#include <new>

#include "core/messages.h"

namespace core {

UserError::UserError(std::string_view pattern, std::string_view path)
    : std::runtime_error(FormatMessage(pattern, path)), pattern_(pattern), path_(path) {}

std::string MessageOf(const std::exception& error) {
    // A length_error, thrown for a string or vector beyond its maximum size, counts as lack of
    // memory too.
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr ||
        dynamic_cast<const std::length_error*>(&error) != nullptr) {
        return messages::kOutOfMemory;
    }
    return error.what();
}

std::string MessageNamingPath(const std::exception& error) {
    const auto* user = dynamic_cast<const UserError*>(&error);
    // A pattern with "%s" already has the path in its text, so prefixing would name it twice.
    if (user != nullptr && !user->path().empty() &&
        user->pattern().find("%s") == std::string::npos) {
        return user->path() + ": " + user->what();
    }
    return MessageOf(error);
}

std::string FormatMessage(std::string_view pattern, std::string_view argument) {
    return FormatMessage(pattern, {argument});
}

std::string FormatMessage(std::string_view pattern,
                          std::initializer_list<std::string_view> arguments) {
    std::string text;
    auto argument = arguments.begin();
    for (;;) {
        const auto at = pattern.find("%s");
        // Surplus "%s" stay in the text, and surplus arguments are dropped.
        if (at == std::string_view::npos || argument == arguments.end()) {
            text += pattern;
            return text;
        }
        text += pattern.substr(0, at);
        text += *argument++;
        pattern.remove_prefix(at + 2);
    }
}

std::string WithFullStop(std::string text) {
    // Unsigned, so that a text ending in a UTF-8 character such as "ß" also counts as above '.'.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text.push_back('.');
    }
    return text;
}

}  // namespace core
