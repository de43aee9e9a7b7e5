#pragma once

#include <string>
#include <string_view>

namespace cli {

/// bytes as a JSON string: decoded as every text of the program (UTF-8, else Windows-1252),
/// quoted, with quotes, backslashes and control characters escaped.
std::string JsonString(std::string_view bytes);

}  // namespace cli
