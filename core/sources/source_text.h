#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace core {

/// The byte order of a UTF-16 text, or None for a text of bytes.
enum class Utf16Order { None, LittleEndian, BigEndian };

/// UTF-16 by its byte-order mark, or by NUL bytes in every second byte of its start (a start
/// of NUL bytes only is no text at all).
Utf16Order DetectUtf16(std::string_view bytes);

/// A UTF-16 text as UTF-8, without its byte-order mark; an unpaired surrogate or a last odd
/// byte becomes U+FFFD.
std::string Utf16AsUtf8(std::string_view bytes, Utf16Order order);

/// Whole UTF-16 units (bytes of an even count) as UTF-8, appended to out; an unpaired
/// surrogate becomes U+FFFD. A stream converts block by block with it.
void AppendUtf16AsUtf8(std::string_view units, Utf16Order order, std::string& out);

/// True when the UTF-16 unit at bytes' start is a high surrogate, the first of a pair.
bool IsHighSurrogate(std::string_view unit, Utf16Order order);

/// An outside source as a reader parses it: UTF-16 converted to UTF-8 (into storage), a UTF-8
/// byte-order mark dropped, anything else the bytes as they are (an 8-bit charset is the
/// reader's to name).
std::string_view SourceBytes(std::string_view bytes, std::string& storage);

/// A whole outside source as UTF-8: UTF-16 converted, a UTF-8 byte-order mark dropped, the rest
/// as every text of the program (valid UTF-8 as it is, anything else read as Windows-1252).
std::string SourceAsUtf8(std::string_view bytes);

/// Whether a charset name that ICU maps to one of several converters is taken (ICU's first
/// choice, as mail readers do with "Shift_JIS") or refused.
enum class AmbiguousCharset { Refuse, TakeIcusChoice };

/// bytes in the named charset (any name ICU knows) as UTF-8, bytes it cannot map as U+FFFD;
/// nothing when ICU does not know the charset.
std::optional<std::string> CharsetAsUtf8(std::string_view bytes, std::string_view charset,
                                         AmbiguousCharset ambiguous = AmbiguousCharset::Refuse);

/// The value of a hexadecimal digit, -1 for any other character.
int HexDigitValue(char c);

/// Quoted-printable decoded: "=XX" becomes its byte, a soft break ("=" at a line end) goes, an
/// "=" that starts neither stays as it is.
std::string DecodeQuotedPrintable(std::string_view text);

/// How strictly Base64 must end: Whole takes a last quantum with or without its padding, but
/// refuses one of a single character (it holds no byte), padding that does not fill its quantum
/// and more than two "="; AsMailWritesIt (encoded words) takes any padding and drops a last
/// single character.
enum class Base64End { Whole, AsMailWritesIt };

/// Base64 decoded, white space ignored; nothing for any other character, data after padding,
/// or (Whole) an end it refuses.
std::optional<std::string> DecodeBase64(std::string_view text, Base64End end = Base64End::Whole);

/// ASCII letters lowered, every other byte kept.
std::string AsciiLower(std::string_view text);

/// text without the spaces and tabs around it.
std::string_view TrimmedBlanks(std::string_view text);

}  // namespace core
