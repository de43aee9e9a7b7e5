// Checking a contact list finds things only on lines the list has, each with a German message
// and a key for scripts, in line order; a list that can be read never fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "contacts/contact_lint.h"
#include "contacts/line_format.h"
#include "input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static InputFile file;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t lines = 0;
    contacts::ForEachLine(input, [&lines](std::string_view) { ++lines; });
    const auto findings = contacts::LintContactLists({file.Holding(input)});
    std::size_t previous = 0;
    for (const contacts::LintFinding& finding : findings) {
        // A NUL that ends the list early is found on the line after the last one read.
        if (finding.line > lines + 1 || finding.line < previous ||
            finding.kind.empty() || finding.message.empty()) {
            std::abort();
        }
        previous = finding.line;
    }
    return 0;
}
