#include "cli/reporter.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "core/text/visible_controls.h"

namespace cli {
namespace {

constexpr unsigned char kLastC1 = 0x9F;

}  // namespace

std::string Printable(std::string_view text) {
    std::string printable;
    printable.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    int32_t at = 0;
    while (at < length) {
        const int32_t start = at;
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        if (c >= 0 && core::IsHiddenControl(static_cast<char32_t>(c))) {
            printable += core::EscapedControl(static_cast<char32_t>(c));
        } else if (c < 0 && bytes[start] <= kLastC1) {
            // A byte that is no UTF-8 is still a C1 control to an 8-bit terminal.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", bytes[start]);
            printable += escaped;
            at = start + 1;
        } else {
            printable.append(text.data() + start, static_cast<std::size_t>(at - start));
        }
    }
    printable.append(text.substr(static_cast<std::size_t>(length)));
    return printable;
}

// Flushed line by line (a terminal is already): a run killed by cron or a timeout leaves every
// line it printed with the reader.
void Reporter::Print(std::ostream& stream, std::string_view line) {
    stream << Printable(line) << '\n' << std::flush;
}

void Reporter::Remark(std::string_view label, std::string_view text) {
    if (!quiet_) {
        err_ << label << Printable(text) << '\n' << std::flush;
    }
}

}  // namespace cli
