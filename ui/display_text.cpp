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

namespace {

bool BreaksOrTurnsALine(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x2028 && c <= 0x2029) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

QString Escaped(char16_t c) {
    switch (c) {
        case u'\n':
            return QStringLiteral("\\n");
        case u'\r':
            return QStringLiteral("\\r");
        case u'\t':
            return QStringLiteral("\\t");
        default:
            return c <= 0x7F
                       ? QStringLiteral("\\x%1").arg(static_cast<uint>(c), 2, 16, QChar(u'0'))
                       : QStringLiteral("\\u%1").arg(static_cast<uint>(c), 4, 16, QChar(u'0'));
    }
}

}  // namespace

QString ToLogLine(std::string_view bytes) {
    const std::u16string text = core::Decode(bytes, core::DetectEncoding(bytes));
    QString line;
    line.reserve(static_cast<qsizetype>(text.size()));
    for (const char16_t c : text) {
        if (BreaksOrTurnsALine(c)) {
            line += Escaped(c);
        } else {
            line += QChar(c);
        }
    }
    return line;
}

std::string ToPathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace ui
