// Telling a source's kind from its head: any bytes give a kind, and a text of printable
// characters and line breaks is never refused as data, whatever it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/sources/source_kind.h"

namespace {

bool IsPrintableText(std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F) {
            return false;
        }
    }
    return !bytes.starts_with("PK") && !bytes.starts_with("%PDF-") &&
           !bytes.starts_with("\xFF\xFE") && !bytes.starts_with("\xFE\xFF");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view head(reinterpret_cast<const char*>(data), size);
    core::DetectSourceKind(head);
    if (IsPrintableText(head) && core::NotTextReason(head)) {
        std::abort();
    }
    return 0;
}
