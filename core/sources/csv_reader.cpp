#include "core/sources/csv_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "core/messages.h"
#include "core/sources/email_address.h"
#include "core/sources/source_stream.h"
#include "core/sources/source_text.h"
#include "core/text/text_codec.h"
#include "core/user_error.h"

namespace core {
namespace {

constexpr std::array<std::string_view, 4> kFullNameColumns = {"name", "anzeigename", "display name",
                                                              "full name"};
constexpr std::array<std::string_view, 3> kFirstNameColumns = {"vorname", "first name",
                                                               "given name"};
constexpr std::array<std::string_view, 3> kLastNameColumns = {"nachname", "last name",
                                                              "family name"};

template <std::size_t n>
std::optional<std::size_t> ColumnNamed(const std::vector<std::string>& header,
                                       const std::array<std::string_view, n>& names) {
    for (std::size_t column = 0; column < header.size(); ++column) {
        const std::string name = AsciiLower(TrimmedBlanks(header[column]));
        for (const std::string_view wanted : names) {
            if (name == wanted) {
                return column;
            }
        }
    }
    return std::nullopt;
}

// Outlook writes an Exchange user as "/o=Organisation/ou=.../cn=Recipients/cn=name".
bool IsExchangePath(std::string_view cell) {
    return cell.size() > 3 && cell[0] == '/' && (cell[1] == 'o' || cell[1] == 'O') &&
           cell[2] == '=';
}

// Google writes several values of one kind into one cell: "a@x.example ::: b@y.example".
std::vector<std::string_view> CellValues(std::string_view cell) {
    std::vector<std::string_view> values;
    std::size_t at = 0;
    while (at <= cell.size()) {
        const std::size_t end = std::min(cell.find(":::", at), cell.size());
        if (const std::string_view value = TrimmedBlanks(cell.substr(at, end - at));
            !value.empty()) {
            values.push_back(value);
        }
        at = end + 3;
    }
    return values;
}

bool HoldsAddresses(std::string_view cell) {
    const std::vector<std::string_view> values = CellValues(cell);
    return !values.empty() && std::all_of(values.begin(), values.end(), [](std::string_view value) {
        return AddressIn(value).has_value();
    });
}

bool IsTypeColumn(std::string_view header) {
    const std::string name = AsciiLower(header);
    return name.find("typ") != std::string::npos;
}

// Bytes of a cell in Windows-1252, as UTF-8.
std::string Windows1252AsUtf8(std::string_view bytes) {
    return EncodeUtf8(Decode(bytes, TextEncoding::Windows1252));
}

// One row: its cells' bytes one after another and where each cell ends; its number among the
// rows (from 1, the header row's); whether it passed kMostRecordBytes and was not held.
struct CsvRow {
    std::string bytes;
    std::vector<std::size_t> ends;
    std::size_t number = 0;
    bool tooLarge = false;

    std::size_t size() const { return ends.size(); }
    std::string_view cell(std::size_t column) const {
        const std::size_t begin = column == 0 ? 0 : ends[column - 1];
        return std::string_view(bytes).substr(begin, ends[column] - begin);
    }
    // The cell trimmed, empty past the row's end.
    std::string_view trimmed(std::size_t column) const {
        return column < size() ? TrimmedBlanks(cell(column)) : std::string_view();
    }
};

// The rows of a CSV text read block by block: separated by sep, a quoted cell may hold sep,
// line breaks and doubled quotes; rows end at CR LF, LF or a lone CR; empty rows are left out.
// Each byte is looked at once, and a row is held up to kMostRecordBytes.
class CsvRowReader {
public:
    CsvRowReader(std::function<std::string_view()> next, char sep)
        : next_(std::move(next)), sep_(sep) {}

    bool Next(CsvRow& row) {
        row.bytes.clear();
        row.ends.clear();
        row.tooLarge = false;
        bool hasContent = false;
        while (true) {
            if (at_ >= block_.size()) {
                block_ = ended_ ? std::string_view() : next_();
                at_ = 0;
                if (block_.empty()) {
                    ended_ = true;
                    quoted_ = afterQuote_ = afterCr_ = false;
                    if (EndRow(row, hasContent)) {
                        return true;
                    }
                    return false;
                }
            }
            const char c = block_[at_++];
            if (std::exchange(afterCr_, false) && c == '\n') {
                continue;
            }
            if (afterQuote_) {
                afterQuote_ = false;
                if (c == '"') {
                    Add(row, c);  // a doubled quote
                    continue;
                }
                quoted_ = false;
            }
            if (quoted_) {
                if (c == '"') {
                    afterQuote_ = true;
                } else {
                    Add(row, c);
                }
                continue;
            }
            if (c == '"') {
                quoted_ = true;
                hasContent = true;
            } else if (c == sep_) {
                EndCell(row);
                hasContent = true;
            } else if (c == '\r' || c == '\n') {
                afterCr_ = c == '\r';
                if (EndRow(row, hasContent)) {
                    return true;
                }
                hasContent = false;
            } else {
                Add(row, c);
                hasContent = true;
            }
        }
    }

private:
    void Add(CsvRow& row, char c) {
        if (row.bytes.size() + row.ends.size() >= kMostRecordBytes) {
            row.tooLarge = true;
        } else {
            row.bytes.push_back(c);
        }
    }
    void EndCell(CsvRow& row) {
        if (row.bytes.size() + row.ends.size() >= kMostRecordBytes) {
            row.tooLarge = true;
        } else {
            row.ends.push_back(row.bytes.size());
        }
    }
    // True when the row had content: it is a row of the table, numbered.
    bool EndRow(CsvRow& row, bool hasContent) {
        if (!hasContent) {
            row.bytes.clear();
            row.ends.clear();
            row.tooLarge = false;
            return false;
        }
        EndCell(row);
        row.number = ++rows_;
        if (row.tooLarge) {
            row.bytes.clear();
            row.ends.clear();
        }
        return true;
    }

    std::function<std::string_view()> next_;
    char sep_;
    std::string_view block_;
    std::size_t at_ = 0;
    bool ended_ = false;
    bool quoted_ = false;
    bool afterQuote_ = false;  // a quote inside quotes: doubled, or the end of the quotes
    bool afterCr_ = false;
    std::size_t rows_ = 0;
};

// Counts the separators of the first row outside quotes, block by block.
class SeparatorCount {
public:
    // False once the first row has ended.
    bool Feed(std::string_view block) {
        for (const char c : block) {
            if (c == '"') {
                quoted_ = !quoted_;
            } else if (!quoted_ && (c == '\r' || c == '\n')) {
                return false;
            } else if (!quoted_) {
                for (std::size_t i = 0; i < kSeparators.size(); ++i) {
                    counts_[i] += c == kSeparators[i] ? 1 : 0;
                }
            }
        }
        return true;
    }

    // The one found most often, 0 for none.
    char Separator() const {
        std::size_t best = 0;
        for (std::size_t i = 1; i < kSeparators.size(); ++i) {
            if (counts_[i] > counts_[best]) {
                best = i;
            }
        }
        return counts_[best] == 0 ? '\0' : kSeparators[best];
    }

private:
    static constexpr std::array<char, 3> kSeparators = {',', ';', '\t'};
    std::array<std::size_t, 3> counts_ = {0, 0, 0};
    bool quoted_ = false;
};

// What the cells of one column held, under both readings of a file that is or is not UTF-8.
struct ColumnCount {
    std::uint32_t filled = 0;
    std::uint32_t paths = 0;
    std::uint32_t addressesAsUtf8 = 0;
    std::uint32_t addressesAs1252 = 0;
};

struct MailColumn {
    std::size_t column;
    std::optional<std::size_t> type;
};

std::function<std::string_view()> BlocksOf(SourceStream& stream) {
    return [&stream] { return stream.Next(); };
}

// The header row's cells as UTF-8; empty for a header too large to hold.
std::vector<std::string> HeaderCells(const CsvRow& header, bool utf8) {
    std::vector<std::string> cells;
    for (std::size_t column = 0; column < header.size(); ++column) {
        const std::string_view cell = header.cell(column);
        cells.push_back(utf8 ? std::string(cell) : Windows1252AsUtf8(cell));
    }
    return cells;
}

// Reads a table in two passes over its stream: the first counts what each column holds and
// whether the file is UTF-8, the second takes the addresses of the mail columns. Memory holds a
// row and a count per column; each cell is looked at once per pass.
class CsvReading {
public:
    CsvReading(SourceStream& stream, SourceReading& reading) : stream_(stream), reading_(reading) {}

    void Read() {
        SeparatorCount count;
        for (std::string_view block = stream_.Next(); !block.empty(); block = stream_.Next()) {
            reading_.work += block.size();
            if (!count.Feed(block)) {
                break;
            }
        }
        const char found = count.Separator();
        sep_ = found == '\0' ? ',' : found;
        stream_.Rewind();
        CountColumns();
        stream_.Rewind();
        TakeAddresses();
    }

private:
    void CountColumns() {
        CsvRowReader rows(BlocksOf(stream_), sep_);
        CsvRow row;
        bool header = true;
        while (rows.Next(row)) {
            Looked(row);
            for (std::size_t column = 0; column < row.size(); ++column) {
                const std::string_view cell = row.cell(column);
                // Checked for its encoding and as an address, maybe in both readings.
                reading_.work += cell.size() * 3;
                const bool ascii = IsAscii(cell);
                utf8_ = utf8_ && (ascii || DetectEncoding(cell) == TextEncoding::Utf8);
                if (header) {
                    continue;
                }
                if (counts_.size() <= column) {
                    counts_.resize(column + 1);
                }
                ColumnCount& counted = counts_[column];
                const std::string_view trimmed = TrimmedBlanks(cell);
                counted.filled += trimmed.empty() ? 0 : 1;
                counted.paths += IsExchangePath(trimmed) ? 1 : 0;
                const bool asUtf8 = HoldsAddresses(trimmed);
                counted.addressesAsUtf8 += asUtf8 ? 1 : 0;
                counted.addressesAs1252 +=
                    (ascii ? asUtf8 : HoldsAddresses(Windows1252AsUtf8(trimmed))) ? 1 : 0;
            }
            header = false;
        }
    }

    // The columns most of whose filled cells are addresses (or Exchange paths), with at least
    // one address, each with the type column next to it if there is one.
    std::vector<MailColumn> MailColumns(const std::vector<std::string>& header) const {
        std::vector<MailColumn> columns;
        for (std::size_t column = 0; column < counts_.size(); ++column) {
            const ColumnCount& counted = counts_[column];
            const std::size_t addresses =
                utf8_ ? counted.addressesAsUtf8 : counted.addressesAs1252;
            if (addresses == 0 || (addresses + counted.paths) * 2 < counted.filled) {
                continue;
            }
            std::optional<std::size_t> type;
            for (std::size_t next = column + 1; next < header.size() && next <= column + 2;
                 ++next) {
                if (IsTypeColumn(header[next])) {
                    type = next;
                    break;
                }
            }
            columns.push_back({column, type});
        }
        return columns;
    }

    // A row read: its bytes and cells looked at once, and held.
    void Looked(const CsvRow& row) {
        reading_.work += row.bytes.size() + row.size() + 1;
        reading_.Held(row.bytes.size() + row.size() * sizeof(std::size_t));
    }

    std::string Text(std::string_view cell) const {
        return utf8_ ? std::string(cell) : Windows1252AsUtf8(cell);
    }

    // "Zeile 3 „Anna Muster“" from the name columns, or "Zeile 3".
    std::string Origin(const CsvRow& row) const {
        std::string name;
        if (fullName_) {
            name = Text(row.trimmed(*fullName_));
        }
        if (name.empty()) {
            name = firstName_ ? Text(row.trimmed(*firstName_)) : "";
            if (lastName_ && !row.trimmed(*lastName_).empty()) {
                name += (name.empty() ? "" : " ") + Text(row.trimmed(*lastName_));
            }
        }
        const std::string number = std::to_string(row.number);
        return name.empty() ? FormatMessage(messages::source::kRow, number)
                            : FormatMessage(messages::source::kRowNamed, {number, QuotedName(name)});
    }

    void TakeAddresses() {
        CsvRowReader rows(BlocksOf(stream_), sep_);
        CsvRow row;
        if (!rows.Next(row)) {
            return;
        }
        if (row.tooLarge) {
            reading_.SkipTooLarge(row.number, messages::source::kRowRecord);
        }
        const std::vector<std::string> header = HeaderCells(row, utf8_);
        fullName_ = ColumnNamed(header, kFullNameColumns);
        firstName_ = ColumnNamed(header, kFirstNameColumns);
        lastName_ = ColumnNamed(header, kLastNameColumns);
        const std::vector<MailColumn> columns = MailColumns(header);
        reading_.work += counts_.size();
        while (rows.Next(row)) {
            Looked(row);
            ++reading_.items;
            if (row.tooLarge) {
                reading_.SkipTooLarge(row.number, messages::source::kRowRecord);
                continue;
            }
            std::optional<std::string> origin;
            const auto originOfRow = [&]() -> const std::string& {
                if (!origin) {
                    origin = Origin(row);  // once per row, however many mail columns it has
                    reading_.work += origin->size();
                }
                return *origin;
            };
            for (const MailColumn& mail : columns) {
                if (mail.column >= row.size()) {
                    break;  // the columns go up: the rest lie past this row
                }
                const std::string cell = Text(row.trimmed(mail.column));
                reading_.work += cell.size() * 2;
                if (cell.empty()) {
                    continue;
                }
                const bool exchange =
                    IsExchangePath(cell) ||
                    (mail.type && AsciiLower(row.trimmed(*mail.type)) == "ex");
                if (exchange) {
                    reading_.Skip(FormatMessage(messages::source::kExchangePath, originOfRow()));
                    continue;
                }
                for (const std::string_view value : CellValues(cell)) {
                    reading_.Take(value, originOfRow());
                }
            }
        }
    }

    SourceStream& stream_;
    SourceReading& reading_;
    char sep_ = ',';
    bool utf8_ = true;
    std::vector<ColumnCount> counts_;
    std::optional<std::size_t> fullName_;
    std::optional<std::size_t> firstName_;
    std::optional<std::size_t> lastName_;
};

}  // namespace

char CsvSeparator(std::string_view text) {
    SeparatorCount count;
    count.Feed(text);
    return count.Separator();
}

bool LooksLikeCsv(std::string_view utf8Head) {
    const char sep = CsvSeparator(utf8Head);
    if (sep == '\0') {
        return false;
    }
    bool given = false;
    CsvRowReader rows(
        [&] { return std::exchange(given, true) ? std::string_view() : utf8Head; }, sep);
    CsvRow row;
    while (rows.Next(row)) {
        for (std::size_t column = 0; column < row.size(); ++column) {
            const std::string_view cell = row.cell(column);
            if (HoldsAddresses(cell) || IsExchangePath(TrimmedBlanks(cell))) {
                return true;
            }
        }
    }
    return false;
}

SourceReading ReadCsv(SourceStream& stream) {
    SourceReading reading;
    CsvReading(stream, reading).Read();
    return reading;
}

SourceReading ReadCsv(std::string_view bytes) {
    SourceStream stream(bytes);
    return ReadCsv(stream);
}

}  // namespace core
