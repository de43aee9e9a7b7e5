// Reading as a list of lines and writing back is stable, and no line holds a break or a NUL.
// The streaming reader of contact lists gives the same lines, whatever its piece size (taken
// from the first byte, so pieces end inside CR LF pairs and long lines).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/lists/line_reader.h"
#include "core/text/line_format.h"
#include "input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto lines = core::SplitLines(input);
    for (const std::string& line : lines) {
        if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
            std::abort();
        }
    }
    const std::string written = core::JoinLines(lines);
    if (core::JoinLines(core::SplitLines(written)) != written ||
        core::SplitLines(written) != lines) {
        std::abort();
    }

    static InputFile file;
    const std::size_t pieceSize = size == 0 ? 1 : 1 + data[0] % 64;
    std::vector<std::string> streamed;
    const int error = core::ReadListLines(
        file.Holding(input), [] {}, [&](std::string_view line) { streamed.emplace_back(line); },
        nullptr, pieceSize);
    if (error != 0 || streamed != lines) {
        std::abort();
    }
    return 0;
}
