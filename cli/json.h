#pragma once

#include <string>
#include <string_view>

namespace cli {

/// bytes as a JSON string: decoded as every text of the program (UTF-8, else Windows-1252),
/// quoted, with quotes, backslashes and control characters (C0, DEL, C1) escaped.
std::string JsonString(std::string_view bytes);

/// For a file name that is not UTF-8, and so shown decoded as Windows-1252 by JsonString, the
/// further fields that keep it recoverable: `, "path_utf8": false, "path_bytes": [the bytes
/// as numbers]`; nothing for a UTF-8 name.
std::string JsonPathBytes(std::string_view path);

}  // namespace cli
