#include "ui/display_text.h"

#include <QFile>

namespace ui {
namespace {

QString FromUtf16(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString ToDisplay(std::string_view bytes) {
    return FromUtf16(contacts::Decode(bytes, contacts::DetectEncoding(bytes)));
}

QString ToDisplay(std::string_view pattern, std::string_view path) {
    const std::size_t at = pattern.find("%s");
    if (at == std::string_view::npos) {
        return QString::fromUtf8(pattern.data(), static_cast<qsizetype>(pattern.size()));
    }
    const std::string_view after = pattern.substr(at + 2);
    return QString::fromUtf8(pattern.data(), static_cast<qsizetype>(at)) + ToDisplay(path) +
           QString::fromUtf8(after.data(), static_cast<qsizetype>(after.size()));
}

DisplayText TextForDisplay(std::string_view fileText) {
    const contacts::TextEncoding encoding = contacts::DetectEncoding(fileText);
    // Every CR of a text read as one text starts a CR LF; dropping them leaves the box's "\n".
    // (A linear pass on the bytes; QString::replace was far slower on a million breaks.)
    std::string lines;
    lines.reserve(fileText.size());
    for (const char c : fileText) {
        if (c != '\r') {
            lines.push_back(c);
        }
    }
    return {FromUtf16(contacts::Decode(lines, encoding)), encoding};
}

EncodedText TextFromDisplay(const QString& text, contacts::TextEncoding encoding) {
    std::u16string fileText;
    fileText.reserve(static_cast<std::size_t>(text.size()) + 64);
    for (const QChar c : text) {
        if (c == u'\n') {
            fileText += u"\r\n";
        } else {
            fileText.push_back(c.unicode());
        }
    }
    if (auto bytes = contacts::Encode(fileText, encoding)) {
        return {std::move(*bytes), encoding};
    }
    // An unpaired surrogate cannot come from typing; UTF-8 holds everything else.
    return {contacts::Encode(fileText, contacts::TextEncoding::Utf8).value_or(std::string()),
            contacts::TextEncoding::Utf8};
}

std::string ToPathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace ui
