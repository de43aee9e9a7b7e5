#include "cli/reporter.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

namespace cli {
namespace {

constexpr UChar32 kFirstC1 = 0x80;
constexpr UChar32 kLastC1 = 0x9F;
constexpr unsigned char kDelete = 0x7F;

// The explicit direction controls (embeddings, overrides, isolates): printed raw they turn the
// rest of a terminal line around, so that a list line could pass for another.
bool IsBidiControl(UChar32 c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

void AppendCode(std::string& text, const char* format, unsigned code) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, format, code);
    text += escaped;
}

void AppendAscii(std::string& text, unsigned char c) {
    switch (c) {
        case '\n':
            text += "\\n";
            return;
        case '\r':
            text += "\\r";
            return;
        case '\t':
            text += "\\t";
            return;
        default:
            if (c < 0x20 || c == kDelete) {
                AppendCode(text, "\\x%02x", c);
            } else {
                text.push_back(static_cast<char>(c));
            }
    }
}

}  // namespace

std::string Printable(std::string_view text) {
    std::string printable;
    printable.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    int32_t at = 0;
    while (at < length) {
        const int32_t start = at;
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        if (c >= 0 && c < kFirstC1) {
            AppendAscii(printable, bytes[start]);
        } else if ((c >= kFirstC1 && c <= kLastC1) || IsBidiControl(c)) {
            AppendCode(printable, "\\u%04x", static_cast<unsigned>(c));
        } else if (c < 0 && bytes[start] <= kLastC1) {
            // A byte that is no UTF-8 is still a C1 control to an 8-bit terminal.
            AppendCode(printable, "\\x%02x", bytes[start]);
            at = start + 1;
        } else {
            printable.append(text.data() + start, static_cast<std::size_t>(at - start));
        }
    }
    printable.append(text.substr(static_cast<std::size_t>(length)));
    return printable;
}

// Flushed line by line (a terminal is already): a run killed by cron or a timeout leaves every
// line it printed with the reader.
void Reporter::Print(std::ostream& stream, std::string_view line) {
    stream << Printable(line) << '\n' << std::flush;
}

void Reporter::Remark(std::string_view label, std::string_view text) {
    if (!quiet_) {
        err_ << label << Printable(text) << '\n' << std::flush;
    }
}

}  // namespace cli
