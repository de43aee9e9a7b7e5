/*
 * Writes text and file names as JSON fragments: decoding makes a string readable but hides which
 * bytes it came from, so a path that is not UTF-8 gets its raw bytes in extra fields as well.
 */
#include "cli/json.h"

#include <cstdio>

#include "core/text/text_codec.h"

namespace cli {
namespace {

constexpr unsigned char kDelete = 0x7F;

void AppendEscaped(std::string& json, unsigned code) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
    json += escaped;
}

}  // namespace

std::string JsonString(std::string_view bytes) {
    const std::string utf8 = core::AsUtf8(bytes);
    std::string json = "\"";
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // At the last byte next is 0, so a final 0xC2 is copied as it is and nothing past the end
        // is read.
        const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0U;
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c < 0x20 || c == kDelete) {
            AppendEscaped(json, c);
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            AppendEscaped(json, next);  // a C1 control, U+0080 to U+009F
            ++i;
        } else {
            json += static_cast<char>(c);
        }
    }
    return json + '"';
}

std::string JsonPathBytes(std::string_view path) {
    if (core::DetectEncoding(path) == core::TextEncoding::Utf8) {
        return "";
    }
    std::string json = ", \"path_utf8\": false, \"path_bytes\": [";
    const char* separator = "";
    for (const char c : path) {
        // Through unsigned char, as char may be signed: 0xFC must come out as 252, not -4.
        json += separator + std::to_string(static_cast<unsigned char>(c));
        separator = ", ";
    }
    return json + ']';
}

}  // namespace cli
