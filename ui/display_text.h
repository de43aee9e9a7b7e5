#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace ui {

/// Bytes (a path, a log line, a message) as characters: valid UTF-8 as UTF-8, anything else as
/// Windows-1252.
QString ToDisplay(std::string_view bytes);

/// A line for a log box, decoded as ToDisplay, with what would break, turn or hide it written
/// visibly as greylist-cli writes it: \n, \r, \t, other C0 controls and DEL as \x1b, C1
/// controls, the direction controls U+202A to U+202E and U+2066 to U+2069, and the line and
/// paragraph separators U+2028 and U+2029 as \u202e. So a file name or a list line can neither
/// forge a line of the log, nor move the lines after it, nor turn it around.
QString ToLogLine(std::string_view bytes);

/// A message made from a pattern with one "%s" and a path: the pattern is the program's own
/// UTF-8, the path is decoded as every file name is, each on its own.
QString ToDisplay(std::string_view pattern, std::string_view path);

/// A decoded text (a list's text, for one) as a QString.
QString FromUtf16(std::u16string_view text);

/// A Qt path as the bytes the file system uses.
std::string ToPathBytes(const QString& path);

}  // namespace ui
