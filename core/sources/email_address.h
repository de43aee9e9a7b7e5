#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace core {

/// The mail address a value of an address book holds, as it goes into a contact list, or
/// nothing. Blanks and angle brackets around it and a leading "mailto:" are taken off. It must
/// be a local part, "@" and a domain name with a dot; a domain literal ("[192.0.2.1]") names no
/// domain. The local part may be quoted and hold "@" or blanks; nothing else may hold a blank,
/// a control character or one of the separators of an address list.
std::optional<std::string> AddressIn(std::string_view value);

/// The domain of an address: everything after its last "@".
std::string_view DomainOf(std::string_view address);

}  // namespace core
