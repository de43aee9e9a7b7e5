/*
 * Tests whether one value is a mail address and returns it without its wrapping. The wrapping
 * comes off first, then the rest is split at its last "@" and each side has its own check, both
 * using one byte table of refused characters. Nothing is repaired: a value that fails a check
 * gives nothing.
 */
#include "core/sources/email_address.h"

#include <array>

#include "core/sources/source_text.h"

namespace core {
namespace {

constexpr std::size_t kMaxAddress = 254;  // the longest address a mail path carries

bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// The characters that may not stand unquoted in an address: controls and the separators of an
// address list, looked up by byte.
constexpr std::array<bool, 256> kNotInAtom = [] {
    std::array<bool, 256> table{};
    for (int byte = 0; byte < 0x20; ++byte) {
        table[static_cast<std::size_t>(byte)] = true;
    }
    table[0x7F] = true;
    for (const char c : std::string_view(" <>()[],;:\"\\@")) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}();

// The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed; they are
// not in the table, so UTF-8 letters pass.
bool NotInAtom(char c) { return kNotInAtom[static_cast<unsigned char>(c)]; }

bool ValidDomain(std::string_view domain) {
    if (domain.empty() || domain.front() == '.' || domain.back() == '.' ||
        domain.find('.') == std::string_view::npos || domain.find("..") != std::string_view::npos) {
        return false;
    }
    for (const char c : domain) {
        if (NotInAtom(c)) {
            return false;
        }
    }
    return true;
}

bool ValidLocalPart(std::string_view local) {
    if (local.empty()) {
        return false;
    }
    // Two characters at least, or a lone quote would count as both the opening and the closing
    // one.
    if (local.size() >= 2 && local.front() == '"' && local.back() == '"') {
        for (const char c : local.substr(1, local.size() - 2)) {
            if (IsControl(c)) {
                return false;
            }
        }
        return true;
    }
    for (const char c : local) {
        if (NotInAtom(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> AddressIn(std::string_view value) {
    value = TrimmedBlanks(value);
    if (value.size() >= 7 && AsciiLower(value.substr(0, 7)) == "mailto:") {
        value = TrimmedBlanks(value.substr(7));
    }
    if (value.size() >= 2 && value.front() == '<' && value.back() == '>') {
        value = TrimmedBlanks(value.substr(1, value.size() - 2));
    }
    const std::size_t at = value.rfind('@');
    if (at == std::string_view::npos || value.size() > kMaxAddress ||
        !ValidLocalPart(value.substr(0, at)) || !ValidDomain(value.substr(at + 1))) {
        return std::nullopt;
    }
    return std::string(value);
}

std::string_view DomainOf(std::string_view address) {
    // Without an "@", npos + 1 wraps to 0 and the whole text comes back.
    return address.substr(address.rfind('@') + 1);
}

}  // namespace core
