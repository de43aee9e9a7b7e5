/*
 * Turns bytes into UTF-16 and back, choosing between UTF-8 and Windows-1252 by whether the bytes
 * are well-formed UTF-8. ICU converts UTF-8 and maps case, while Windows-1252 goes through a
 * 32-entry table for its bytes 0x80 to 0x9F. Detection comes first and its result is handed to the
 * decoding, which does not question it. The functions share no mutable state: a result is returned
 * or overwrites the caller's buffer.
 */
#include "core/text/text_codec.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>

#include "core/messages.h"
#include "core/user_error.h"

namespace core {
namespace {

// Windows-1252 bytes 0x80..0x9F; unassigned bytes map to the C1 control of the same value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

int32_t IcuLength(std::size_t length) {
    // ICU reads a length of -1 as "ends at a NUL", so a wrapped size such as 0xFFFFFFFF would
    // change the meaning of a call. INT32_MAX itself still passes.
    if (length > static_cast<std::size_t>(INT32_MAX)) {
        throw UserError(messages::kTextTooLongForUnicode);
    }
    return static_cast<int32_t>(length);
}

bool DecodeIfUtf8(std::string_view bytes, std::u16string& out) {
    // UTF-8 never needs more UTF-16 units than it has bytes (four bytes give at most two units),
    // so one call without preflighting has room enough.
    out.resize(bytes.size());
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(out.data(), IcuLength(out.size()), &length, bytes.data(), IcuLength(bytes.size()),
                  &status);
    // A completely filled buffer leaves no room for a terminator, which ICU reports as a warning
    // that still counts as success. On failure out is left empty.
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return U_SUCCESS(status);
}

void Decode(std::string_view bytes, TextEncoding encoding, std::u16string& out) {
    out.clear();
    if (IsAscii(bytes)) {
        out.assign(bytes.begin(), bytes.end());
        return;
    }
    // Ill-formed bytes passed as Utf8 come out as an empty text, so the encoding has to be one
    // that DetectEncoding gave for these bytes.
    if (encoding == TextEncoding::Utf8) {
        DecodeIfUtf8(bytes, out);
        return;
    }
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Byte 0x93 takes entry 19, U+201C; 0xE4 is outside the table's range and becomes U+00E4
        // directly.
        out.push_back(byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80]
                                                  : static_cast<char16_t>(byte));
    }
}

bool IsAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

TextEncoding DetectEncoding(std::string_view bytes) {
    if (IsAscii(bytes)) {
        return TextEncoding::Utf8;
    }
    // With no destination ICU only validates and counts, so nothing is allocated. ASCII text, the
    // empty one included, has already been answered above.
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, bytes.data(), IcuLength(bytes.size()), &status);
    // Preflighting reports the buffer overflow on success; anything else is ill-formed.
    return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status) ? TextEncoding::Utf8
                                                                  : TextEncoding::Windows1252;
}

bool DecodeWithinLatin1(std::string_view bytes, std::u16string& out) {
    // Written through a pointer: appending a character at a time costs a check each.
    out.resize(bytes.size());
    // While the text passes as UTF-8, out keeps its full size and written marks how much of it is
    // filled.
    char16_t* written = out.data();
    const auto byte = [bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    bool utf8 = true;
    for (std::size_t i = 0; i < bytes.size() && utf8; ++i) {
        // Only the lead bytes 0xC2 and 0xC3 encode U+0080 to U+00FF. For 0xC3 0xA4 the bits are
        // (0x03 << 6) | 0x24 = 0xE4, "ä".
        if (byte(i) < 0x80) {
            *written++ = static_cast<char16_t>(byte(i));
        } else if ((byte(i) == 0xC2 || byte(i) == 0xC3) && i + 1 < bytes.size() &&
                   (byte(i + 1) & 0xC0) == 0x80) {
            *written++ = static_cast<char16_t>(((byte(i) & 0x1F) << 6) | (byte(i + 1) & 0x3F));
            ++i;
        } else {
            // Either a longer UTF-8 sequence or no UTF-8 at all; DetectEncoding below tells the
            // two apart.
            utf8 = false;
        }
    }
    if (utf8) {
        out.resize(static_cast<std::size_t>(written - out.data()));
        return true;
    }
    if (DetectEncoding(bytes) == TextEncoding::Utf8) {
        return false;  // UTF-8 with characters beyond U+00FF
    }
    // Starts over from the first byte and overwrites what the UTF-8 attempt wrote. out still has
    // one unit per byte, as this reading needs. After a false return its content is of no use.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (byte(i) >= 0x80 && byte(i) < 0xA0) {
            return false;  // these bytes stand for characters beyond U+00FF
        }
        out[i] = static_cast<char16_t>(byte(i));
    }
    return true;
}

void LowercaseLatin1(std::u16string& text) {
    for (char16_t& c : text) {
        // 0xD7 is the multiplication sign and has no lowercase; "ß" (0xDF) lies just past the
        // range because it is lowercase already. 0xC4 becomes 0xE4.
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
            c = static_cast<char16_t>(c + 0x20);
        }
    }
}

std::u16string Decode(std::string_view bytes, TextEncoding encoding) {
    std::u16string out;
    Decode(bytes, encoding, out);
    return out;
}

void DecodeDetected(std::string_view bytes, std::u16string& out) {
    Decode(bytes, DetectEncoding(bytes), out);
}

std::optional<std::string> Encode(std::u16string_view text, TextEncoding encoding) {
    std::string out;
    if (encoding == TextEncoding::Utf8) {
        // A single UTF-16 unit takes at most three bytes and a surrogate pair four, so three per
        // unit suffice. IcuLength checks this tripled size, which limits the text to 715827882
        // units.
        out.resize(text.size() * 3);
        int32_t length = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strToUTF8(out.data(), IcuLength(out.size()), &length, text.data(), IcuLength(text.size()),
                    &status);
        if (U_FAILURE(status)) {
            return std::nullopt;  // an unpaired surrogate
        }
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    out.reserve(text.size());
    for (const char16_t c : text) {
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // The five controls that stand for unassigned bytes are found here too, so U+0081 goes
        // back to 0x81. U+0080 is not in the table and cannot be encoded.
        const auto* found = std::find(kHighControls.begin(), kHighControls.end(), c);
        if (found == kHighControls.end()) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(0x80 + (found - kHighControls.begin())));
    }
    return out;
}

std::string EncodeUtf8(std::u16string_view text) {
    if (auto bytes = Encode(text, TextEncoding::Utf8)) {
        return std::move(*bytes);
    }
    throw UserError(messages::kUnpairedSurrogate);
}

std::string AsUtf8(std::string_view bytes) {
    if (DetectEncoding(bytes) == TextEncoding::Utf8) {
        return std::string(bytes);
    }
    // No Windows-1252 byte decodes to a surrogate, so the unpaired surrogate error cannot arise
    // here.
    return EncodeUtf8(Decode(bytes, TextEncoding::Windows1252));
}

std::u16string DecodedWithCase(std::string_view bytes, CaseMapping mapping) {
    std::u16string text;
    DecodeDetected(bytes, text);
    // Full case mapping can lengthen a text: folding turns U+0390 into three units, the most one
    // unit can become. The extra unit leaves room for ICU's terminator.
    std::u16string mapped(text.size() * 3 + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t capacity = IcuLength(mapped.size());
    const int32_t length = IcuLength(text.size());
    // The empty locale is ICU's root locale, so "I" becomes "i" even on a system set to Turkish.
    const int32_t written =
        mapping == CaseMapping::Fold
            ? u_strFoldCase(mapped.data(), capacity, text.data(), length, U_FOLD_CASE_DEFAULT,
                            &status)
            : u_strToLower(mapped.data(), capacity, text.data(), length, "", &status);
    mapped.resize(U_SUCCESS(status) ? static_cast<std::size_t>(written) : 0);
    return mapped;
}

}  // namespace core
