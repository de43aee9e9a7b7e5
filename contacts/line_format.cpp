/*
 * Copies file bytes into lines or into one text with uniform CR LF breaks.
 */
#include "contacts/line_format.h"

namespace contacts {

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

// bytes must not view text, which is cleared before bytes is copied.
void NormalizeText(std::string_view bytes, std::string& text) {
    bytes = UpToFirstNul(bytes);
    text.clear();
    // Leaves room for one added byte in 32: 3200 bytes reserve 3300.
    text.reserve(bytes.size() + bytes.size() / 32);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            text += "\r\n";
            // Skips the LF of a CR LF, which would otherwise count as a second break.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
        } else {
            text.push_back(c);
        }
    }
}

}  // namespace contacts
