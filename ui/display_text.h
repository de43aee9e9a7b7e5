#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "core/text/text_codec.h"

namespace ui {

/// Bytes (a path, a log line, a message) as characters: valid UTF-8 as UTF-8, anything else as
/// Windows-1252.
QString ToDisplay(std::string_view bytes);

/// A message made from a pattern with one "%s" and a path: the pattern is the program's own
/// UTF-8, the path is decoded as every file name is, each on its own.
QString ToDisplay(std::string_view pattern, std::string_view path);

/// A file read as one text, ready for a text box: decoded, each CR LF as the box's "\n"; the
/// encoding is kept so that saving gives the same bytes back.
struct DisplayText {
    QString text;
    core::TextEncoding encoding;
};
DisplayText TextForDisplay(std::string_view fileText);

/// A text box's text as file bytes: every "\n" as CR LF, every other character as itself (also
/// U+2028 and U+2029), in encoding, or as UTF-8 when a character does not fit it.
struct EncodedText {
    std::string bytes;
    core::TextEncoding encoding;
};
EncodedText TextFromDisplay(const QString& text, core::TextEncoding encoding);

/// A Qt path as the bytes the file system uses.
std::string ToPathBytes(const QString& path);

}  // namespace ui
