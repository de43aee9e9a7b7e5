#include "core/sources/csv_reader.h"

#include <algorithm>
#include <array>
#include <optional>

#include "core/messages.h"
#include "core/sources/email_address.h"
#include "core/sources/source_text.h"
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

std::string_view Cell(const std::vector<std::string>& row, std::size_t column) {
    return column < row.size() ? TrimmedBlanks(row[column]) : std::string_view();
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

class CsvTable {
public:
    explicit CsvTable(std::vector<std::vector<std::string>> rows) : rows_(std::move(rows)) {}

    // The columns most of whose filled cells are addresses (or Exchange paths), with at least
    // one address, each with the type column next to it if there is one.
    std::vector<std::pair<std::size_t, std::optional<std::size_t>>> MailColumns() const {
        std::vector<std::pair<std::size_t, std::optional<std::size_t>>> columns;
        if (rows_.empty()) {
            return columns;
        }
        const std::vector<std::string>& header = rows_.front();
        std::size_t width = 0;
        for (const auto& row : rows_) {
            width = std::max(width, row.size());
        }
        for (std::size_t column = 0; column < width; ++column) {
            std::size_t filled = 0;
            std::size_t addresses = 0;
            std::size_t paths = 0;
            for (std::size_t row = 1; row < rows_.size(); ++row) {
                const std::string_view cell = Cell(rows_[row], column);
                filled += cell.empty() ? 0 : 1;
                addresses += HoldsAddresses(cell) ? 1 : 0;
                paths += IsExchangePath(cell) ? 1 : 0;
            }
            if (addresses == 0 || (addresses + paths) * 2 < filled) {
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
            columns.emplace_back(column, type);
        }
        return columns;
    }

    // "Zeile 3 „Anna Muster“" from the name columns, or "Zeile 3".
    std::string Origin(std::size_t row) const {
        const std::vector<std::string>& header = rows_.front();
        std::string name;
        if (const auto full = ColumnNamed(header, kFullNameColumns)) {
            name = Cell(rows_[row], *full);
        }
        if (name.empty()) {
            const auto first = ColumnNamed(header, kFirstNameColumns);
            const auto last = ColumnNamed(header, kLastNameColumns);
            name = first ? Cell(rows_[row], *first) : "";
            if (last && !Cell(rows_[row], *last).empty()) {
                name += (name.empty() ? "" : " ") + std::string(Cell(rows_[row], *last));
            }
        }
        const std::string number = std::to_string(row + 1);
        return name.empty()
                   ? FormatMessage(messages::source::kRow, number)
                   : FormatMessage(messages::source::kRowNamed, {number, "„" + name + "“"});
    }

    const std::vector<std::vector<std::string>>& rows() const { return rows_; }

private:
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace

char CsvSeparator(std::string_view text) {
    std::size_t counts[3] = {0, 0, 0};
    constexpr char kSeparators[3] = {',', ';', '\t'};
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == '\r' || c == '\n')) {
            break;
        } else if (!quoted) {
            for (std::size_t i = 0; i < 3; ++i) {
                counts[i] += c == kSeparators[i] ? 1 : 0;
            }
        }
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < 3; ++i) {
        if (counts[i] > counts[best]) {
            best = i;
        }
    }
    return counts[best] == 0 ? '\0' : kSeparators[best];
}

std::vector<std::vector<std::string>> CsvRows(std::string_view text, char sep) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string cell;
    bool quoted = false;
    bool rowHasContent = false;
    const auto endCell = [&] {
        row.push_back(std::move(cell));
        cell.clear();
    };
    const auto endRow = [&] {
        endCell();
        if (rowHasContent) {
            rows.push_back(std::move(row));
        }
        row.clear();
        rowHasContent = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell.push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell.push_back(c);
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            rowHasContent = true;
        } else if (c == sep) {
            endCell();
            rowHasContent = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            endRow();
        } else {
            cell.push_back(c);
            rowHasContent = true;
        }
    }
    endRow();
    return rows;
}

bool LooksLikeCsv(std::string_view utf8Head) {
    const char sep = CsvSeparator(utf8Head);
    if (sep == '\0') {
        return false;
    }
    for (const auto& row : CsvRows(utf8Head, sep)) {
        for (const std::string& cell : row) {
            if (HoldsAddresses(cell) || IsExchangePath(TrimmedBlanks(cell))) {
                return true;
            }
        }
    }
    return false;
}

SourceReading ReadCsv(std::string_view bytes) {
    const std::string text = SourceAsUtf8(bytes);
    SourceReading reading;
    const char sep = CsvSeparator(text);
    const CsvTable table(CsvRows(text, sep == '\0' ? ',' : sep));
    if (table.rows().empty()) {
        return reading;
    }
    reading.items = table.rows().size() - 1;
    const auto columns = table.MailColumns();
    for (std::size_t row = 1; row < table.rows().size(); ++row) {
        const std::vector<std::string>& cells = table.rows()[row];
        for (const auto& [column, typeColumn] : columns) {
            const std::string_view cell = Cell(cells, column);
            if (cell.empty()) {
                continue;
            }
            const bool exchange = IsExchangePath(cell) ||
                                  (typeColumn && AsciiLower(Cell(cells, *typeColumn)) == "ex");
            if (exchange) {
                reading.Skip(FormatMessage(messages::source::kExchangePath, table.Origin(row)));
                continue;
            }
            for (const std::string_view value : CellValues(cell)) {
                reading.Take(value, table.Origin(row));
            }
        }
    }
    return reading;
}

}  // namespace core
