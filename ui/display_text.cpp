/*
 * Turns bytes into text for the screen and Qt paths back into bytes. Decoding goes through
 * core::DetectEncoding and core::Decode on the whole input, so one invalid byte changes how all of
 * it is read; FromUtf16 then makes the QString.
 */
#include "ui/display_text.h"

#include <QFile>

#include "core/text/text_codec.h"
#include "core/text/visible_controls.h"

namespace ui {

QString FromUtf16(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString ToDisplay(std::string_view bytes) {
    return FromUtf16(core::Decode(bytes, core::DetectEncoding(bytes)));
}

QString ToDisplay(std::string_view pattern, std::string_view path) {
    // Only the first "%s" is replaced, and the path is joined in afterwards, so a "%s" within a
    // file name stays as it is. Without a "%s" the path is left out.
    const std::size_t at = pattern.find("%s");
    if (at == std::string_view::npos) {
        return QString::fromUtf8(pattern.data(), static_cast<qsizetype>(pattern.size()));
    }
    const std::string_view after = pattern.substr(at + 2);
    return QString::fromUtf8(pattern.data(), static_cast<qsizetype>(at)) + ToDisplay(path) +
           QString::fromUtf8(after.data(), static_cast<qsizetype>(after.size()));
}

namespace {

// Besides the controls the CLI escapes: a text box starts a new line at either separator.
bool IsLineSeparator(char16_t c) { return c == 0x2028 || c == 0x2029; }

}  // namespace

QString ToLogLine(std::string_view bytes) {
    const std::u16string text = core::Decode(bytes, core::DetectEncoding(bytes));
    QString line;
    line.reserve(static_cast<qsizetype>(text.size()));
    // Goes by UTF-16 units; both halves of a surrogate pair are appended in turn, so the character
    // stays whole.
    for (const char16_t c : text) {
        if (core::IsHiddenControl(c) || IsLineSeparator(c)) {
            line += QString::fromLatin1(core::EscapedControl(c));
        } else {
            line += QChar(c);
        }
    }
    return line;
}

std::string ToPathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace ui
