/*
 * Turns the bytes of an outside source into UTF-8 and undoes the transfer encodings found inside
 * it. DetectUtf16 picks the byte order, and both SourceBytes and SourceAsUtf8 rest on its answer:
 * UTF-16 goes through Utf16AsUtf8 to AppendUtf16AsUtf8, other bytes pass on without a UTF-8 mark.
 * Text in a named charset takes its own path through an ICU converter, then shares the last step
 * from UTF-16 to UTF-8. No state is kept between calls.
 */
#include "core/sources/source_text.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>

#include "core/text/text_codec.h"

namespace core {
namespace {

constexpr std::size_t kUtf16Sample = 512;

// Gives -1 for '=' too, so DecodeBase64 has to handle padding before it asks for a value.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    return c == '/' ? 63 : -1;
}

std::string Utf8Of(std::u16string_view text) {
    // Three bytes per unit always suffice: a single unit needs at most three, as does U+FFFD, and
    // a surrogate pair needs four for its two units.
    std::string out(text.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), IcuLength(out.size()), &length, text.data(),
                       IcuLength(text.size()), 0xFFFD, nullptr, &status);
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return out;
}

}  // namespace

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

Utf16Order DetectUtf16(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE")) {
        return Utf16Order::LittleEndian;
    }
    if (bytes.starts_with("\xFE\xFF")) {
        return Utf16Order::BigEndian;
    }
    // Rounded down to whole units, so 7 bytes give a sample of 6 and both halves have equal
    // counts.
    const std::size_t sample = std::min(bytes.size(), kUtf16Sample) & ~std::size_t{1};
    if (sample < 4) {
        return Utf16Order::None;
    }
    const auto nulCount = [&](std::size_t from) {
        std::size_t count = 0;
        for (std::size_t i = from; i < sample; i += 2) {
            count += bytes[i] == '\0' ? 1 : 0;
        }
        return count;
    };
    const std::size_t even = nulCount(0);
    const std::size_t odd = nulCount(1);
    // "Hi" as 48 00 69 00 has odd 2 and even 0, hence little-endian. One unit in the sample
    // without a NUL byte is enough to give None, and so is a sample of NUL bytes only, where both
    // counts are full.
    if (odd == sample / 2 && even == 0) {
        return Utf16Order::LittleEndian;
    }
    if (even == sample / 2 && odd == 0) {
        return Utf16Order::BigEndian;
    }
    return Utf16Order::None;
}

// Each call converts on its own: a surrogate pair split over two calls becomes replacement
// characters, and a last odd byte is left out. The caller carries such bytes over to the next
// call.
void AppendUtf16AsUtf8(std::string_view units, Utf16Order order, std::string& out) {
    std::u16string text;
    text.reserve(units.size() / 2);
    const bool little = order == Utf16Order::LittleEndian;
    for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
        const auto first = static_cast<unsigned char>(units[i]);
        const auto second = static_cast<unsigned char>(units[i + 1]);
        text.push_back(little ? static_cast<char16_t>(first | (second << 8))
                              : static_cast<char16_t>((first << 8) | second));
    }
    out += Utf8Of(text);
}

bool IsHighSurrogate(std::string_view unit, Utf16Order order) {
    if (unit.size() < 2) {
        return false;
    }
    const auto high = static_cast<unsigned char>(order == Utf16Order::LittleEndian ? unit[1] : unit[0]);
    // The high byte of a high surrogate runs from D8 to DB, which differ only in the two masked
    // bits; DC, the first low surrogate, stays DC.
    return (high & 0xFC) == 0xD8;
}

std::string Utf16AsUtf8(std::string_view bytes, Utf16Order order) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        bytes.remove_prefix(2);
    }
    std::string out;
    AppendUtf16AsUtf8(bytes.substr(0, bytes.size() & ~std::size_t{1}), order, out);
    if (bytes.size() % 2 != 0) {
        out += "\xEF\xBF\xBD";
    }
    return out;
}

// The result points into storage or into bytes, so both must outlive it and storage must stay
// unchanged meanwhile.
std::string_view SourceBytes(std::string_view bytes, std::string& storage) {
    if (const Utf16Order order = DetectUtf16(bytes); order != Utf16Order::None) {
        storage = Utf16AsUtf8(bytes, order);
        return storage;
    }
    return bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
}

std::string SourceAsUtf8(std::string_view bytes) {
    std::string converted;
    return AsUtf8(SourceBytes(bytes, converted));
}

std::optional<std::string> CharsetAsUtf8(std::string_view bytes, std::string_view charset,
                                         AmbiguousCharset ambiguous) {
    UErrorCode status = U_ZERO_ERROR;
    const std::string name(charset);
    std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(name.c_str(), &status),
                                                                 &ucnv_close);
    // The ambiguity status is a warning that U_FAILURE does not catch, so it is tested by itself.
    if (U_FAILURE(status) || name.empty() ||
        (status == U_AMBIGUOUS_ALIAS_WARNING && ambiguous == AmbiguousCharset::Refuse)) {
        return std::nullopt;
    }
    // At most one UTF-16 unit per byte, but a converter may emit a surrogate pair per byte.
    std::u16string text(bytes.size() * 2 + 1, u'\0');
    const int32_t length = ucnv_toUChars(converter.get(), text.data(), IcuLength(text.size()),
                                         bytes.data(), IcuLength(bytes.size()), &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(length));
    return Utf8Of(text);
}

std::string DecodeQuotedPrintable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out.push_back(text[i]);
            continue;
        }
        // CR LF is tested before a lone CR; otherwise its LF would stay in the output.
        if (i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n') {
            i += 2;  // soft break
        } else if (i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r')) {
            i += 1;
        } else if (i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
                   HexDigitValue(text[i + 2]) >= 0) {
            out.push_back(
                static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2])));
            i += 2;
        } else if (i + 1 == text.size()) {
            // a soft break at the very end of a value whose next line was its last
        } else {
            // Only the "=" is written here; the characters after it go through the loop as usual,
            // so "=4G" comes out unchanged.
            out.push_back('=');
        }
    }
    return out;
}

std::optional<std::string> DecodeBase64(std::string_view text, Base64End end) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    unsigned int buffer = 0;
    int bits = 0;
    std::size_t padding = 0;
    std::size_t quantum = 0;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            continue;
        }
        if (c == '=') {
            ++padding;
            ++quantum;
            continue;
        }
        const int value = Base64Value(c);
        if (value < 0 || padding > 0) {
            return std::nullopt;
        }
        ++quantum;
        // At most 6 bits wait here before a shift; older ones drift upwards and are masked off
        // when a byte is taken. "TWE=" gives 19, 22 and 4, which make "Ma" with two bits left over
        // and dropped.
        buffer = (buffer << 6) | static_cast<unsigned int>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    // Padding counts towards the quantum: "TQ" and "TQ==" pass, while "TQ=" (3 characters, one of
    // them padding) and "T" are refused.
    if (end == Base64End::Whole &&
        (padding > 2 || (padding > 0 && quantum % 4 != 0) || quantum % 4 == 1)) {
        return std::nullopt;
    }
    return out;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string_view TrimmedBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    // A non-blank exists at this point, so the second search cannot fail.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace core
