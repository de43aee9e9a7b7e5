#pragma once

#include <string>
#include <string_view>

namespace core {

/// A header text as UTF-8 for showing it: every RFC 2047 encoded word ("=?charset?B?...?=" or
/// "=?charset?Q?...?=", in any charset ICU knows, a "*language" suffix allowed) decoded, the
/// white space between two adjacent encoded words dropped; everything else (raw 8-bit text
/// included) decoded as every text of the program. An encoded word that cannot be decoded
/// (unknown charset, broken base64) stays as written.
std::string DecodeEncodedWords(std::string_view text);

/// The length of the encoded word at the start of text ("=?charset?B|Q?text?="), or 0 when
/// text does not start with one.
std::size_t EncodedWordLength(std::string_view text);

}  // namespace core
