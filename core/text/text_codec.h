#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core {

/// How a file's bytes are read as characters: valid UTF-8 as UTF-8, anything else as
/// Windows-1252 (its five unassigned bytes stand for the C1 controls of the same value), so
/// every byte sequence decodes and encodes back unchanged.
enum class TextEncoding { Utf8, Windows1252 };

TextEncoding DetectEncoding(std::string_view bytes);

/// A text length as ICU takes it (int32_t); 2 GB or more fails with a German message instead
/// of wrapping to a negative length.
int32_t IcuLength(std::size_t length);

/// True when every byte is below 0x80: such bytes read the same in every encoding.
bool IsAscii(std::string_view bytes);

std::u16string Decode(std::string_view bytes, TextEncoding encoding);

/// The same into out (a reused buffer).
void Decode(std::string_view bytes, TextEncoding encoding, std::u16string& out);

/// Decodes valid UTF-8 into out and returns true; false for anything else, which it leaves
/// for Windows-1252. One pass, where DetectEncoding and Decode take two.
bool DecodeIfUtf8(std::string_view bytes, std::u16string& out);

/// Decodes with the detected encoding; the result is written into out (reused buffer).
void DecodeDetected(std::string_view bytes, std::u16string& out);

/// Decodes bytes as DecodeDetected does when every character lies in U+0000..U+00FF (UTF-8
/// holding only such characters, or Windows-1252 without its bytes 0x80..0x9F), without ICU;
/// false for any other text, which then needs DecodeDetected.
bool DecodeWithinLatin1(std::string_view bytes, std::u16string& out);

/// Lowercases a text of characters up to U+00FF in place, as full lowercasing does.
void LowercaseLatin1(std::u16string& text);

/// The bytes of text in the encoding, or nothing when a character cannot be held by it.
std::optional<std::string> Encode(std::u16string_view text, TextEncoding encoding);

/// The bytes of text as UTF-8, which holds every character; an unpaired surrogate, which no
/// decoded file holds, fails with a German message instead of becoming lost text.
std::string EncodeUtf8(std::u16string_view text);

/// How the case of a text is made uniform: full lowercase, or Unicode's full case folding
/// (which also turns "ß" into "ss").
enum class CaseMapping { Lowercase, Fold };

/// bytes decoded as every text of the program, with its case mapped.
std::u16string DecodedWithCase(std::string_view bytes, CaseMapping mapping);

/// Bytes as UTF-8 text: decoded as every text of the program, so valid UTF-8 stays as it is and
/// anything else is read as Windows-1252.
std::string AsUtf8(std::string_view bytes);

}  // namespace core
