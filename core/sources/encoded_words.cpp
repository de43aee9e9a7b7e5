/*
 * Turns header text holding encoded words into UTF-8 in one pass from left to right. At each
 * position EncodedWordLength checks the form and gives the length, and only a word that passed
 * goes on to DecodeWord, which relies on that check and tests no positions itself. Text between
 * words is copied through AsUtf8, and a word that cannot be decoded stays as written.
 */
#include "core/sources/encoded_words.h"

#include <optional>

#include "core/sources/source_text.h"
#include "core/text/text_codec.h"

namespace core {
namespace {

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The Q encoding: "_" is a space, "=XX" a byte; a "=" without two hex digits stays.
std::string DecodeQ(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_') {
            // Both digits must lie inside the text: "=41" gives 4 * 16 + 1 = 65, "A", while "=4"
            // at the end is kept as it is.
            bytes.push_back(' ');
        } else if (text[i] == '=' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
                   HexDigitValue(text[i + 2]) >= 0) {
            bytes.push_back(
                static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return bytes;
}

// The decoded text of the encoded word word, or nothing.
std::optional<std::string> DecodeWord(std::string_view word) {
    const std::size_t charsetEnd = word.find('?', 2);
    const std::string_view charset = word.substr(2, charsetEnd - 2);
    const char encoding = word[charsetEnd + 1];
    // The 5 is the "?", the encoding letter and the "?" before the text plus the closing "?=": for
    // "=?utf-8?Q?a_b?=" charsetEnd is 7 and 15 - 7 - 5 leaves the 3 characters "a_b".
    const std::string_view text = word.substr(charsetEnd + 3, word.size() - charsetEnd - 5);
    std::optional<std::string> bytes;
    if (encoding == 'B' || encoding == 'b') {
        bytes = DecodeBase64(text, Base64End::AsMailWritesIt);
    } else {
        bytes = DecodeQ(text);
    }
    if (!bytes) {
        return std::nullopt;
    }
    // RFC 2231 may add a language: "utf-8*de".
    return CharsetAsUtf8(*bytes, charset.substr(0, charset.find('*')),
                         AmbiguousCharset::TakeIcusChoice);
}

}  // namespace

std::size_t EncodedWordLength(std::string_view text) {
    if (text.substr(0, 2) != "=?") {
        return 0;
    }
    const std::size_t charsetEnd = text.find('?', 2);
    // The size test comes before the read of text[charsetEnd + 2], which would otherwise run past
    // a cut-off word.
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
        // The first "?" in the text has to begin the closing "?="; the result counts both
        // characters.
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
            // White space between two decoded words is dropped, so "=?utf-8?Q?a?= =?utf-8?Q?b?="
            // gives "ab"; with any other text between them the whole gap is copied.
            if (!afterWord) {
                decoded += AsUtf8(text.substr(plainStart, i - plainStart));
            }
            decoded += *word;
            plainStart = i + length;
        }
        // After a failed word plainStart has not moved, and false here makes the next word copy
        // the failed one along with the text around it.
        afterWord = word.has_value();
        i += length;
    }
    decoded += AsUtf8(text.substr(plainStart));
    return decoded;
}

}  // namespace core
