#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/sources/source_reading.h"

namespace core {

/// The lines of a contact list made from found addresses, and how many addresses they hold.
struct AddressLines {
    std::string bytes;
    std::size_t addresses = 0;
};

/// For each address a comment that begins with the origin marker and names where it was
/// found, then the address; all in UTF-8 (a
/// byte that is not is read as Windows-1252), so the list reads as one encoding. Comments hold
/// no "@" and no line break, so the derivation makes no entry of them. An address whose quoted
/// local part holds "@" is written as "*@" + its domain, the entry it stands for.
AddressLines ListAddresses(const std::vector<FoundAddress>& addresses);

/// A text fit for a comment line: UTF-8, "@" written as "(at)", control characters as blanks.
std::string CommentText(std::string_view text);

}  // namespace core
