// Reading as one text leaves only CR LF breaks and is stable; every byte sequence decodes and
// encodes back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/text/line_format.h"
#include "core/text/text_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string text = core::NormalizeText(input);
    if (core::NormalizeText(text) != text || text.find('\0') != std::string::npos) {
        std::abort();
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool crWithoutLf = text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n');
        const bool lfWithoutCr = text[i] == '\n' && (i == 0 || text[i - 1] != '\r');
        if (crWithoutLf || lfWithoutCr) {
            std::abort();
        }
    }
    const core::TextEncoding encoding = core::DetectEncoding(input);
    if (core::Encode(core::Decode(input, encoding), encoding) != std::string(input)) {
        std::abort();
    }
    return 0;
}
