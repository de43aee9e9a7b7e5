#include "ui/display_text.h"

#include <QFile>

#include "core/text/text_codec.h"

namespace ui {

QString FromUtf16(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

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

std::string ToPathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace ui
