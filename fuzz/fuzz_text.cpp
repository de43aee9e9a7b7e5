// Reading as one text leaves only CR LF breaks and is stable; every byte sequence decodes and
// encodes back to itself. The editor's list document keeps every byte: its unedited bytes are
// the text's with CR LF breaks, then every byte from the first NUL on, and saving its text
// unchanged as an edit writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/lists/list_document.h"
#include "core/text/line_format.h"
#include "core/text/text_codec.h"
#include "input_file.h"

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
    static InputFile file;
    core::ListDocument document;
    document.Load(file.Holding(input));
    const std::string unedited = document.UneditedBytes();
    if (unedited != text + std::string(input.substr(core::UpToFirstNul(input).size())) ||
        document.BytesOfEdited(document.Text()).bytes != unedited) {
        std::abort();
    }
    return 0;
}
