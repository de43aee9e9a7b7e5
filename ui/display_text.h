#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace ui {

/// Bytes (a path, a log line, a message) as characters: valid UTF-8 as UTF-8, anything else as
/// Windows-1252.
QString ToDisplay(std::string_view bytes);

/// A message made from a pattern with one "%s" and a path: the pattern is the program's own
/// UTF-8, the path is decoded as every file name is, each on its own.
QString ToDisplay(std::string_view pattern, std::string_view path);

/// A decoded text (a list's text, for one) as a QString.
QString FromUtf16(std::u16string_view text);

/// A Qt path as the bytes the file system uses.
std::string ToPathBytes(const QString& path);

}  // namespace ui
