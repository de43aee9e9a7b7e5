#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/sources/source_reading.h"

namespace core {

/// The cells of a CSV text (UTF-8) by rows: separated by sep, a quoted cell may hold sep, line
/// breaks and doubled quotes; rows end at CR LF, LF or a lone CR; empty rows are left out.
std::vector<std::vector<std::string>> CsvRows(std::string_view text, char sep);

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
/// skipped with a note, as is any other filled mail cell that holds no address.
SourceReading ReadCsv(std::string_view bytes);

}  // namespace core
