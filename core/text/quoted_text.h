#pragma once

#include <string>
#include <string_view>

namespace core {

/// The most bytes of an entry or line that a message quotes; a list line may be megabytes long.
inline constexpr std::size_t kMaxQuotedBytes = 80;

/// bytes in German quotes for a message, decoded as every text of the program (UTF-8, else
/// Windows-1252): "»text«", or its first kMaxQuotedBytes bytes (cut between characters) and
/// "…" as "»text…«".
std::string QuotedExcerpt(std::string_view bytes);

}  // namespace core
