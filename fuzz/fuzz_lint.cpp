// Checking a contact list finds things only on lines the list has, each with a German message
// and a key for scripts, in line order, and hands on as many as it counts; a list that can be
// read never fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/lint/contact_lint.h"
#include "core/text/line_format.h"
#include "input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static InputFile file;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t lines = 0;
    core::ForEachLine(input, [&lines](std::string_view) { ++lines; });
    std::size_t previous = 0;
    std::size_t handed = 0;
    const std::size_t counted =
        core::LintContactLists({file.Holding(input)}, [&](const core::LintFinding& finding) {
            // A NUL that ends the list early is found on the line after the last one read;
            // variants of one entry are found once the whole list is read, after the others.
            const bool inLineOrder = finding.kind != "variant";
            if (finding.line > lines + 1 || (inLineOrder && finding.line < previous) ||
                finding.kind.empty() || finding.message.empty()) {
                std::abort();
            }
            if (inLineOrder) {
                previous = finding.line;
            }
            ++handed;
        });
    if (counted != handed) {
        std::abort();
    }
    return 0;
}
