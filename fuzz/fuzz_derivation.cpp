// Every entry is "*@..." without ASCII capitals; the collection holds each entry once, in list
// order, whatever the lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "contacts/line_format.h"
#include "contacts/whitelist_collection.h"
#include "contacts/whitelist_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const contacts::ListOrder order("de_DE");
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    contacts::WhitelistCollection whitelist(order);
    std::set<std::string> distinct;
    std::string entry;
    contacts::ForEachLine(input, [&](std::string_view line) {
        const bool hasAt = line.find('@') != std::string_view::npos;
        if (contacts::EntryFromLine(line, entry) != hasAt) {
            std::abort();
        }
        if (!hasAt) {
            return;
        }
        const bool pattern = line.starts_with("*@");
        if (!entry.starts_with("*@") || (!pattern && entry.size() > 256) ||
            entry.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos) {
            std::abort();
        }
        if (whitelist.Add(entry) != distinct.insert(entry).second) {
            std::abort();
        }
    });
    const auto ordered = whitelist.Ordered();
    if (ordered.size() != distinct.size()) {
        std::abort();
    }
    for (std::size_t i = 1; i < ordered.size(); ++i) {
        if (!order.Less(ordered[i - 1], ordered[i])) {
            std::abort();
        }
    }
    return 0;
}
