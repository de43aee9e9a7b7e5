// A list large enough to be keyed and sorted on two threads (with the ASCII shortcut where the
// locale allows it) comes out in the order pairwise comparison gives, with every line kept.
// The first byte picks the locale; the other lines are repeated up to the list's size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/line_format.h"
#include "core/whitelist/list_order.h"

namespace {

constexpr std::size_t kItems = 60000;  // above the size sorted on two threads

const core::ListOrder& OrderFor(std::uint8_t choice) {
    static const core::ListOrder orders[] = {core::ListOrder("de_DE"), core::ListOrder("root"),
                                             core::ListOrder("cs_CZ"), core::ListOrder("da_DK"),
                                             core::ListOrder("sv_SE")};
    return orders[choice % std::size(orders)];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const core::ListOrder& order = OrderFor(data[0]);
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string_view> lines;
    core::ForEachLine(input, [&lines](std::string_view line) { lines.push_back(line); });
    if (lines.empty()) {
        return 0;
    }
    std::vector<std::string_view> items;
    std::map<std::string_view, std::size_t> counts;
    for (std::size_t i = 0; i < kItems; ++i) {
        items.push_back(lines[i % lines.size()]);
        ++counts[items.back()];
    }
    order.Sort(items);
    for (std::size_t i = 1; i < items.size(); ++i) {
        // Runs of one line need no comparison; where the line changes, the order must hold.
        if (items[i] != items[i - 1] && !order.Less(items[i - 1], items[i])) {
            std::abort();
        }
    }
    for (const std::string_view item : items) {
        if (counts[item]-- == 0) {
            std::abort();
        }
    }
    return 0;
}
