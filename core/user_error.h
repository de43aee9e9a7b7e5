#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace core {

/// An error whose what() is the finished German message for the user (without the full stop
/// that the error box adds).
class UserError : public std::runtime_error {
public:
    explicit UserError(const std::string& message) : std::runtime_error(message) {}

    /// A message made from a pattern with one "%s" and the path that takes its place; the two
    /// stay apart so that a window can decode the path as it shows every file name. A pattern
    /// without "%s" is a fixed text about path that does not name it.
    UserError(std::string_view pattern, std::string_view path);

    /// The pattern and path of a path message; the pattern is empty for any other message.
    const std::string& pattern() const { return pattern_; }
    const std::string& path() const { return path_; }

private:
    std::string pattern_;
    std::string path_;
};

/// The German message for an error that ends an action: a UserError's own text, "Zu wenig
/// Arbeitsspeicher" when memory ran out, else the exception's text.
std::string MessageOf(const std::exception& error);

/// MessageOf, with the path put in front ("PATH: text") where the text does not name it.
std::string MessageNamingPath(const std::exception& error);

/// Replaces the one "%s" of a message pattern with a path, byte for byte.
std::string FormatMessage(std::string_view pattern, std::string_view argument);

/// Replaces the "%s" of a message pattern, in order, with the arguments, byte for byte; an
/// argument holding "%s" stays as it is.
std::string FormatMessage(std::string_view pattern,
                          std::initializer_list<std::string_view> arguments);

/// The error box rule: a full stop is appended to a non-empty text whose last byte has a higher
/// code than '.', so "kann nicht geöffnet werden" gets one and "...", "!" or ")" do not.
std::string WithFullStop(std::string text);

}  // namespace core
