#include "core/text/quoted_text.h"

#include "core/text/text_codec.h"

namespace core {

std::string QuotedExcerpt(std::string_view bytes) {
    if (bytes.size() <= kMaxQuotedBytes) {
        return "»" + AsUtf8(bytes) + "«";
    }
    const TextEncoding encoding = DetectEncoding(bytes);
    std::size_t cut = kMaxQuotedBytes;
    // A UTF-8 character is not split: back up to the start of the one at the cut.
    while (encoding == TextEncoding::Utf8 && cut > 0 &&
           (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    if (encoding == TextEncoding::Utf8) {
        return "»" + std::string(bytes.substr(0, cut)) + "…«";
    }
    return "»" + EncodeUtf8(Decode(bytes.substr(0, cut), encoding)) + "…«";
}

}  // namespace core
