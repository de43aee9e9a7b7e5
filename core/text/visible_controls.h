#pragma once

#include <string>

namespace core {

/// True for a character that, printed raw, could forge a line, send a code to a terminal or
/// turn a line around: the C0 controls, DEL, the C1 controls, and the direction controls
/// U+202A to U+202E and U+2066 to U+2069.
bool IsHiddenControl(char32_t c);

/// A character written visibly, in ASCII: \n, \r, \t, "\x1b" below U+0080, "\u009b" above.
std::string EscapedControl(char32_t c);

}  // namespace core
