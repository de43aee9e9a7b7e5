#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cli {

/// The one of known that a mistyped word most likely meant: at most two letters off (one
/// added, left out, changed, or two swapped), ASCII case ignored, and fewer than the word has;
/// nothing when none is that close or two are equally close.
std::optional<std::string> ClosestWord(std::string_view word,
                                       std::span<const std::string_view> known);

}  // namespace cli
