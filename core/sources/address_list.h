#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace core {

/// Why a mailbox of an address list gives no address a whitelist can take.
enum class AddressProblem {
    None,
    DomainLiteral,  // user@[192.0.2.1]: an IP address, not a domain
    Unreadable,     // "<anna>", an empty local part or domain, a second "@"
};

/// One mailbox of an address list. address is local@domain as written (comments, white space
/// and an obsolete route removed, a quoted local part unquoted where it needs no quotes);
/// displayName is the name as UTF-8, its encoded words decoded.
struct ListedMailbox {
    std::string address;
    std::string displayName;
    AddressProblem problem = AddressProblem::None;
};

/// The mailboxes of an unfolded address-list field value (To, Cc, Bcc, Resent-*), read after
/// RFC 5322 and RFC 6532 and tolerant of what mail programs write: groups ("Team: a@x, b@y;",
/// "undisclosed-recipients:;"), quoted names holding commas, comments, encoded words holding
/// specials, raw 8-bit and UTF-8 text, quoted local parts holding "@", obsolete routes,
/// domain literals, ";" between mailboxes and a missing comma between two addresses. A name
/// without an address gives no mailbox.
/// Whether the display names are decoded, or left empty where only the addresses count.
enum class DisplayNames { Decode, Skip };

std::vector<ListedMailbox> ParseAddressList(std::string_view value,
                                            DisplayNames names = DisplayNames::Decode);

}  // namespace core
