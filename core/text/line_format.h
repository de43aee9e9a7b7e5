#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/line_splitter.h"

namespace core {

/// The line break of every file the program writes.
inline constexpr std::string_view kCrLf = "\r\n";

/// The part of a file's bytes that counts: everything before the first NUL byte.
inline std::string_view UpToFirstNul(std::string_view bytes) {
    const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
    return nul ? bytes.substr(0, static_cast<const char*>(nul) - bytes.data()) : bytes;
}

/// Appends a line and the break after it, as every list of lines is written.
template <typename Bytes>
void AppendLine(Bytes& bytes, std::string_view line, std::string_view lineBreak = kCrLf) {
    bytes += line;
    bytes += lineBreak;
}

std::vector<std::string> SplitLines(std::string_view bytes);

/// A file read as one text: every CR LF, lone CR and lone LF becomes CR LF; the text ends at
/// the first NUL byte.
std::string NormalizeText(std::string_view bytes);

/// The same into text (a reused buffer).
void NormalizeText(std::string_view bytes, std::string& text);

/// A file read as one text with every line end as lineBreak, into text (a reused buffer).
void TextWithLineBreaks(std::string_view bytes, std::string_view lineBreak, std::string& text);

/// A list of lines as file bytes: CR LF after every line, the last one too; no lines, no bytes.
template <typename Bytes = std::string, typename Lines>
Bytes JoinLines(const Lines& lines) {
    std::size_t size = 0;
    for (const auto& line : lines) {
        size += std::string_view(line).size() + kCrLf.size();
    }
    Bytes bytes;
    bytes.reserve(size);
    for (const auto& line : lines) {
        AppendLine(bytes, line);
    }
    return bytes;
}

}  // namespace core
