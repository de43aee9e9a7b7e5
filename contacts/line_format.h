#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace contacts {

/// The part of a file's bytes that counts: everything before the first NUL byte.
inline std::string_view UpToFirstNul(std::string_view bytes) {
    const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
    return nul ? bytes.substr(0, static_cast<const char*>(nul) - bytes.data()) : bytes;
}

/// Calls onLine for every line of a file read as a list of lines: a line ends at CR LF, a lone
/// CR or a lone LF (so LF CR is two ends with an empty line between); a break at the very end
/// adds no empty last line; reading stops at the first NUL byte.
template <typename OnLine>
void ForEachLine(std::string_view bytes, OnLine&& onLine) {
    bytes = UpToFirstNul(bytes);
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        const char* q = p;
        while (q < end && *q != '\r' && *q != '\n') {
            ++q;
        }
        onLine(std::string_view(p, static_cast<std::size_t>(q - p)));
        if (q < end && *q == '\r' && q + 1 < end && q[1] == '\n') {
            ++q;
        }
        p = q + 1;
    }
}

std::vector<std::string> SplitLines(std::string_view bytes);

/// A file read as one text: every CR LF, lone CR and lone LF becomes CR LF; the text ends at
/// the first NUL byte.
std::string NormalizeText(std::string_view bytes);

/// The same into text (a reused buffer).
void NormalizeText(std::string_view bytes, std::string& text);

/// A list of lines as file bytes: CR LF after every line, the last one too; no lines, no bytes.
template <typename Bytes = std::string, typename Lines>
Bytes JoinLines(const Lines& lines) {
    std::size_t size = 0;
    for (const auto& line : lines) {
        size += std::string_view(line).size() + 2;
    }
    Bytes bytes;
    bytes.reserve(size);
    for (const auto& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

}  // namespace contacts
