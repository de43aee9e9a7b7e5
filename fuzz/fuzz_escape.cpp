// What greylist-cli prints of a file name or a list line: on a terminal no control character
// survives (C0, DEL, C1, as UTF-8 or as a lone byte; nor a direction control), and as JSON the
// string parses back to the text every reader of the program decodes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <unicode/utf8.h>

#include "cli/json.h"
#include "cli/reporter.h"
#include "core/text/text_codec.h"

namespace {

void Require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

void AppendUtf8(std::string& text, unsigned code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

unsigned Hex4(std::string_view json, std::size_t at) {
    Require(at + 4 <= json.size());
    return static_cast<unsigned>(std::stoul(std::string(json.substr(at, 4)), nullptr, 16));
}

// A JSON string literal as RFC 8259 reads it; aborts on anything else.
std::string ParseJsonString(std::string_view json) {
    Require(json.size() >= 2 && json.front() == '"' && json.back() == '"');
    std::string text;
    for (std::size_t i = 1; i + 1 < json.size(); ++i) {
        const auto c = static_cast<unsigned char>(json[i]);
        Require(c >= 0x20 && c != '"');
        if (c != '\\') {
            text += static_cast<char>(c);
            continue;
        }
        Require(i + 2 < json.size());
        const char escape = json[++i];
        switch (escape) {
            case '"':
                text += '"';
                break;
            case '\\':
                text += '\\';
                break;
            case '/':
                text += '/';
                break;
            case 'b':
                text += '\b';
                break;
            case 'f':
                text += '\f';
                break;
            case 'n':
                text += '\n';
                break;
            case 'r':
                text += '\r';
                break;
            case 't':
                text += '\t';
                break;
            case 'u': {
                unsigned code = Hex4(json, i + 1);
                i += 4;
                if (code >= 0xD800 && code < 0xDC00) {
                    Require(json.substr(i + 1, 2) == "\\u");
                    const unsigned low = Hex4(json, i + 3);
                    Require(low >= 0xDC00 && low < 0xE000);
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    i += 6;
                }
                AppendUtf8(text, code);
                break;
            }
            default:
                Require(false);
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string printable = cli::Printable(input);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(printable.data());
    const auto length = static_cast<std::int32_t>(printable.size());
    for (std::int32_t at = 0; at < length;) {
        const std::int32_t start = at;
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        // A byte that is no UTF-8 is still a C1 control to an 8-bit terminal.
        Require(c >= 0 ? c >= 0x20 && c != 0x7F && (c < 0x80 || c > 0x9F) : bytes[start] > 0x9F);
        Require(!(c >= 0x202A && c <= 0x202E) && !(c >= 0x2066 && c <= 0x2069));
    }
    Require(ParseJsonString(cli::JsonString(input)) == core::AsUtf8(input));
    return 0;
}
