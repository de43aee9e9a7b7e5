// Reading as a list of lines and writing back is stable, and no line holds a break or a NUL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "contacts/line_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto lines = contacts::SplitLines(input);
    for (const std::string& line : lines) {
        if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
            std::abort();
        }
    }
    const std::string written = contacts::JoinLines(lines);
    if (contacts::JoinLines(contacts::SplitLines(written)) != written ||
        contacts::SplitLines(written) != lines) {
        std::abort();
    }
    return 0;
}
