/*
 * Takes the text before a line's first "@", trims it and lowercases it to UTF-8. The check comes
 * last, so the length limit counts the bytes a table would hold, not those of the line. An unfit
 * text is still returned, marked not valid, which sets it apart from a line without an address.
 */
#include "core/whitelist/provider_address.h"

#include "core/text/text_codec.h"
#include "core/whitelist/whitelist_entry.h"

namespace core {
namespace {

constexpr std::size_t kMaxLocalPart = 64;

// Bytes from 0x80 up pass, so UTF-8 letters are allowed; as a signed char they would be negative
// and fall under c <= ' '.
bool IsForbidden(unsigned char c) {
    return c <= ' ' || c == 0x7F ||
           std::string_view("\"(),:;<>[\\]@#").find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsValid(std::string_view local) {
    if (local.empty() || local.size() > kMaxLocalPart || local.front() == '.' ||
        local.back() == '.' || local.find("..") != std::string_view::npos) {
        return false;
    }
    for (const char c : local) {
        if (IsForbidden(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<LocalPart> LocalPartOfLine(std::string_view line) {
    const std::size_t at = line.find('@');
    if (at == std::string_view::npos || line.starts_with("*@")) {
        return std::nullopt;
    }
    std::string_view local = line.substr(0, at);
    const std::size_t first = local.find_first_not_of(" \t");
    local = first == std::string_view::npos
                ? std::string_view()
                : local.substr(first, local.find_last_not_of(" \t") - first + 1);
    LocalPart part;
    if (IsAscii(local)) {
        AppendAsciiLowercased(local, part.text);
    } else {
        part.text = EncodeUtf8(DecodedWithCase(local, CaseMapping::Lowercase));
    }
    part.valid = IsValid(part.text);
    return part;
}

}  // namespace core
