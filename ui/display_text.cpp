#include "ui/display_text.h"

#include <QFile>

#include "core/text/line_format.h"

namespace ui {
namespace {

QString FromUtf16(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString ToDisplay(std::string_view bytes) {
    return FromUtf16(core::Decode(bytes, core::DetectEncoding(bytes)));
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
    const core::TextEncoding encoding = core::DetectEncoding(fileText);
    // The box's line break is "\n", made on the bytes: QString::replace was far slower on a
    // million breaks.
    std::string lines;
    core::TextWithLineBreaks(fileText, "\n", lines);
    return {FromUtf16(core::Decode(lines, encoding)), encoding};
}

EncodedText TextFromDisplay(const QString& text, core::TextEncoding encoding) {
    std::u16string fileText;
    fileText.reserve(static_cast<std::size_t>(text.size()) + 64);
    for (const QChar c : text) {
        if (c == u'\n') {
            fileText += u"\r\n";
        } else {
            fileText.push_back(c.unicode());
        }
    }
    if (auto bytes = core::Encode(fileText, encoding)) {
        return {std::move(*bytes), encoding};
    }
    return {core::EncodeUtf8(fileText), core::TextEncoding::Utf8};
}

std::string ToPathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace ui
