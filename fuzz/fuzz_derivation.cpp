// A contact list read by the whitelist run (the streaming reader, entries added in batches, very
// long ones taken over): every entry is "*@..." without ASCII capitals, and the whitelist holds
// each entry of the plainly split lines once, in list order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/file_content.h"
#include "core/text/line_format.h"
#include "core/whitelist/whitelist_entry.h"
#include "core/whitelist/whitelist_run.h"
#include "input_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const core::ListOrder order("de_DE");
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::set<std::string> distinct;
    std::string entry;
    core::ForEachLine(input, [&](std::string_view line) {
        const bool hasAt = line.find('@') != std::string_view::npos;
        if (core::EntryFromLine(line, entry) != hasAt) {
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

    // The whitelist run itself, on a folder holding the input as its one list.
    static const ContactFolder folder;
    folder.Holding(input);
    core::WhitelistRunRequest request;
    request.contactFolder = folder.path();
    std::string whitelist;
    request.stream = [&whitelist](const core::FileContent& content) {
        content.ForEachPiece([&whitelist](std::string_view piece) {
            whitelist.append(piece);
            return 0;
        });
    };
    const core::WhitelistRunResult result = core::RunWhitelist(request, order);
    std::vector<std::string_view> ordered;
    core::ForEachLine(whitelist, [&ordered](std::string_view line) { ordered.push_back(line); });
    if (result.entries != distinct.size() || ordered.size() != distinct.size()) {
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
