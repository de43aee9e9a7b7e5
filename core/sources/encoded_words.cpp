#include "core/sources/encoded_words.h"

#include <unicode/ucnv.h>

#include <memory>
#include <optional>

#include "core/text/text_codec.h"

namespace core {
namespace {

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Base64 as mail writes it; padding may be missing, anything else but the alphabet fails.
std::optional<std::string> DecodeBase64(std::string_view text) {
    while (!text.empty() && text.back() == '=') {
        text.remove_suffix(1);
    }
    std::string bytes;
    unsigned bits = 0;
    int count = 0;
    for (const char c : text) {
        const int value = Base64Value(c);
        if (value < 0) {
            return std::nullopt;
        }
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return bytes;
}

// The Q encoding: "_" is a space, "=XX" a byte; a "=" without two hex digits stays.
std::string DecodeQ(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_') {
            bytes.push_back(' ');
        } else if (text[i] == '=' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return bytes;
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// bytes in charset as UTF-8; nothing when ICU does not know the charset.
std::optional<std::string> ToUtf8(std::string charset, std::string_view bytes) {
    charset = charset.substr(0, charset.find('*'));  // RFC 2231 language suffix
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, ConverterCloser> converter(
        ucnv_open(charset.c_str(), &status));
    if (U_FAILURE(status) || charset.empty()) {
        return std::nullopt;
    }
    std::u16string text(bytes.size() * 2 + 2, u'\0');
    status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(converter.get(), text.data(), IcuLength(text.size()),
                                         bytes.data(), IcuLength(bytes.size()), &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(length));
    return EncodeUtf8(text);
}

// The decoded text of the encoded word word, or nothing.
std::optional<std::string> DecodeWord(std::string_view word) {
    const std::size_t charsetEnd = word.find('?', 2);
    const std::string_view charset = word.substr(2, charsetEnd - 2);
    const char encoding = word[charsetEnd + 1];
    const std::string_view text = word.substr(charsetEnd + 3, word.size() - charsetEnd - 5);
    std::optional<std::string> bytes;
    if (encoding == 'B' || encoding == 'b') {
        bytes = DecodeBase64(text);
    } else {
        bytes = DecodeQ(text);
    }
    if (!bytes) {
        return std::nullopt;
    }
    return ToUtf8(std::string(charset), *bytes);
}

}  // namespace

std::size_t EncodedWordLength(std::string_view text) {
    if (text.substr(0, 2) != "=?") {
        return 0;
    }
    const std::size_t charsetEnd = text.find('?', 2);
    if (charsetEnd == std::string_view::npos || charsetEnd == 2 || charsetEnd + 3 > text.size() ||
        text[charsetEnd + 2] != '?') {
        return 0;
    }
    const char encoding = text[charsetEnd + 1];
    if (encoding != 'B' && encoding != 'b' && encoding != 'Q' && encoding != 'q') {
        return 0;
    }
    for (std::size_t i = 2; i < charsetEnd; ++i) {
        if (IsWhiteSpace(text[i])) {
            return 0;
        }
    }
    for (std::size_t i = charsetEnd + 3; i + 1 < text.size(); ++i) {
        if (IsWhiteSpace(text[i])) {
            return 0;
        }
        if (text[i] == '?') {
            return text[i + 1] == '=' ? i + 2 : 0;
        }
    }
    return 0;
}

std::string DecodeEncodedWords(std::string_view text) {
    std::string decoded;
    std::size_t plainStart = 0;  // the text not yet copied
    bool afterWord = false;      // only white space since the last decoded word
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = EncodedWordLength(text.substr(i));
        if (length == 0) {
            if (!IsWhiteSpace(text[i])) {
                afterWord = false;
            }
            ++i;
            continue;
        }
        const std::optional<std::string> word = DecodeWord(text.substr(i, length));
        if (word) {
            if (!afterWord) {
                decoded += AsUtf8(text.substr(plainStart, i - plainStart));
            }
            decoded += *word;
            plainStart = i + length;
        }
        afterWord = word.has_value();
        i += length;
    }
    decoded += AsUtf8(text.substr(plainStart));
    return decoded;
}

}  // namespace core
