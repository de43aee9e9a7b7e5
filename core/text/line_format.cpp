#include "core/text/line_format.h"

namespace core {

std::vector<std::string> SplitLines(std::string_view bytes) {
    std::vector<std::string> lines;
    ForEachLine(bytes, [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

std::string NormalizeText(std::string_view bytes) {
    std::string text;
    NormalizeText(bytes, text);
    return text;
}

void NormalizeText(std::string_view bytes, std::string& text) {
    TextWithLineBreaks(bytes, kCrLf, text);
}

void TextWithLineBreaks(std::string_view bytes, std::string_view lineBreak, std::string& text) {
    bytes = UpToFirstNul(bytes);
    text.clear();
    text.reserve(bytes.size() + bytes.size() / 32);
    ForEachLine(bytes, [&](std::string_view line) { AppendLine(text, line, lineBreak); });
    // Read as lines, the text's last line got a break; it keeps one only if it had one.
    if (!bytes.empty() && bytes.back() != '\r' && bytes.back() != '\n') {
        text.resize(text.size() - lineBreak.size());
    }
}

}  // namespace core
