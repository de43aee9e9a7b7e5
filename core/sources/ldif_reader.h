#pragma once

#include <string_view>

#include "core/sources/source_reading.h"
#include "core/sources/source_stream.h"

namespace core {

/// True when the text's first line that is neither blank nor a comment is "version:" or "dn:".
bool LooksLikeLdif(std::string_view utf8Head);

/// The addresses of an LDIF file (a mail client's export, an LDAP dump): the values of mail,
/// mozillaSecondEmail and xmozillasecondemail, record by record, after joining continuation
/// lines and decoding "::" base64 values. A "<" URL value is never followed, nor is the file it
/// names opened: it is skipped with a note. The source is read as a stream: memory holds one
/// record's used lines (a record whose lines pass kMostRecordBytes is skipped with a note naming
/// its line) and the addresses found.
SourceReading ReadLdif(SourceStream& stream);
SourceReading ReadLdif(std::string_view bytes);

}  // namespace core
