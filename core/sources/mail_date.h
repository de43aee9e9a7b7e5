#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace core {

/// The day of a Date field value as "YYYY-MM-DD", the calendar day the sender's clock showed:
/// RFC 5322 dates with or without the weekday, seconds and zone, comments, two- and three-digit
/// years of the obsolete syntax, asctime order ("Mon Jan  5 09:12:00 2026") and ISO days
/// ("2026-01-05"); nothing when no valid day is found.
std::optional<std::string> MailDay(std::string_view value);

/// True for a valid day written "YYYY-MM-DD".
bool IsIsoDay(std::string_view text);

}  // namespace core
