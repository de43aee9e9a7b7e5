// A contact list read as the whitelist run reads it (the streaming reader, entries added in
// batches, very long ones taken over): every entry is "*@..." without ASCII capitals, and the
// collection holds each entry of the plainly split lines once, in list order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "contacts/line_format.h"
#include "contacts/whitelist_collection.h"
#include "contacts/whitelist_entry.h"
#include "contacts/whitelist_run.h"
#include "input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const contacts::ListOrder order("de_DE");
    static InputFile file;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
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
        distinct.insert(entry);
    });

    contacts::WhitelistCollection whitelist(order);
    contacts::CollectContactFile(file.Holding(input), whitelist, [](std::string_view) {});
    const auto ordered = whitelist.Ordered();
    if (ordered.size() != distinct.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        if (distinct.count(std::string(ordered[i])) == 0 ||
            (i > 0 && !order.Less(ordered[i - 1], ordered[i]))) {
            std::abort();
        }
    }
    return 0;
}
