// The import writes one "*@" line per source line up to a Ctrl-Z at the start of a line, with
// every byte but CR kept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/lists/contact_import.h"

namespace {

// Source lines counted the plain way: up to a Ctrl-Z at a line start, split at LF, a final LF
// adding no line.
std::size_t SourceLines(std::string_view source) {
    std::size_t lines = 0;
    std::size_t at = 0;
    while (at < source.size() && source[at] != '\x1A') {
        const std::size_t end = source.find('\n', at);
        ++lines;
        at = end == std::string_view::npos ? source.size() : end + 1;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    const std::string list = core::ImportedContactList(source);
    std::size_t lines = 0;
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t end = list.find("\r\n", at);
        if (end == std::string::npos || list.compare(at, 2, "*@") != 0) {
            std::abort();
        }
        const std::string_view line(list.data() + at + 2, end - at - 2);
        if (line.find_first_of("\r\n") != std::string_view::npos) {
            std::abort();
        }
        ++lines;
        at = end + 2;
    }
    if (lines != SourceLines(source)) {
        std::abort();
    }
    return 0;
}
