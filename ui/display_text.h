#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "contacts/text_codec.h"

namespace ui {

/// Bytes (a path, a log line, a message) as characters: valid UTF-8 as UTF-8, anything else as
/// Windows-1252.
QString ToDisplay(std::string_view bytes);

/// A file read as one text, ready for a text box: decoded, each CR LF as the box's "\n"; the
/// encoding is kept so that saving gives the same bytes back.
struct DisplayText {
    QString text;
    contacts::TextEncoding encoding;
};
DisplayText TextForDisplay(std::string_view fileText);

/// A text box's text as file bytes: every line break (also Qt's paragraph and line separators)
/// as CR LF, in encoding, or as UTF-8 when a character does not fit it.
struct EncodedText {
    std::string bytes;
    contacts::TextEncoding encoding;
};
EncodedText TextFromDisplay(const QString& text, contacts::TextEncoding encoding);

/// A Qt path as the bytes the file system uses.
std::string ToPathBytes(const QString& path);

}  // namespace ui
