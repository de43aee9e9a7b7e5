#pragma once

#include <functional>
#include <string_view>

#include "core/sources/source_reading.h"
#include "core/sources/source_stream.h"

namespace core {

/// True when the text (its first line that is not blank) begins a vCard.
bool LooksLikeVCard(std::string_view utf8Head);

/// The mail addresses of the vCards (2.1, 3.0, 4.0) in bytes, card by card: every EMAIL that is
/// of type INTERNET or of no mail system type (grouped ones such as item1.EMAIL too), the
/// mailto: MEMBERs of a KIND:group card, the addresses of a nested AGENT card. Lines are
/// unfolded on bytes before a value is decoded (quoted-printable, base64, its CHARSET, else
/// UTF-8 or Windows-1252), so a fold inside a UTF-8 sequence does no harm. A URI value is
/// never followed. Each address's origin names its card. The source is read as a stream: memory
/// holds one card's used values (a card whose values pass kMostRecordBytes is skipped with a
/// note naming its line) and the addresses found. atEachLine, where given, is called for every
/// physical line read (an agent's too) and may throw to end the reading: a caller's deadline.
SourceReading ReadVCards(SourceStream& stream, const std::function<void()>& atEachLine = {});
SourceReading ReadVCards(std::string_view bytes, const std::function<void()>& atEachLine = {});

}  // namespace core
