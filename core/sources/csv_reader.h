#pragma once

#include <string_view>

#include "core/sources/source_reading.h"
#include "core/sources/source_stream.h"

namespace core {

/// The separator of a CSV text: the one of ',', ';' and TAB found most often in its first row
/// outside quotes; 0 for none.
char CsvSeparator(std::string_view text);

/// True when the text's first row has a separator and a cell of its rows holds an address or an
/// Exchange path: a table, not a list of domains. Given the head of a file.
bool LooksLikeCsv(std::string_view utf8Head);

/// The addresses of an address book exported as CSV (Outlook in German or English, Google,
/// Thunderbird in any language), in UTF-8 with or without byte-order mark, UTF-16 with
/// byte-order mark or Windows-1252. The first row names the columns; the mail columns are the
/// ones most of whose filled cells hold an address, whatever their name; a cell may hold several,
/// separated by ":::". A row whose type
/// column (the "Typ"/"Type" column next to a mail column) says EX holds an Exchange path: it is
/// skipped with a note, as is any other filled mail cell that holds no address. The source is
/// read twice as a stream (to choose the columns, then to take their addresses): memory holds
/// one row (a row past kMostRecordBytes is skipped with a note naming it), a count per column
/// and the addresses found.
SourceReading ReadCsv(SourceStream& stream);
SourceReading ReadCsv(std::string_view bytes);

}  // namespace core
