/*
 * Writes found addresses as contact list text, two lines for each: a comment with the joined
 * origins, then the entry. Both pass through AsUtf8, the origins by way of CommentText.
 */
#include "core/lists/imported_addresses.h"

#include "core/messages.h"
#include "core/sources/email_address.h"
#include "core/sources/source_text.h"
#include "core/text/line_format.h"
#include "core/text/text_codec.h"
#include "core/user_error.h"

namespace core {
namespace {

std::string ContactLine(const std::string& address) {
    // The two searches differ only when there is more than one "@": "a@b"@example.org becomes
    // *@example.org.
    if (address.find('@') != address.rfind('@')) {
        return "*@" + std::string(DomainOf(address));
    }
    return address;
}

}  // namespace

std::string CommentText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : AsUtf8(text)) {
        if (c == '@') {
            out += "(at)";
        } else {
            // The cast matters where char is signed: bytes of a UTF-8 sequence would be negative
            // there, count as below 0x20 and be blanked.
            out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c);
        }
    }
    return out;
}

AddressLines ListAddresses(const std::vector<FoundAddress>& addresses) {
    AddressLines lines;
    lines.addresses = addresses.size();
    for (const FoundAddress& found : addresses) {
        std::string origins;
        for (const std::string& origin : found.origins) {
            origins += (origins.empty() ? "" : "; ") + origin;
        }
        // Origins "A" and "B" with 3 more give "A; B", a blank and the message filled with 3.
        if (found.moreOrigins > 0) {
            origins += " " + FormatMessage(messages::source::kMoreOrigins,
                                           std::to_string(found.moreOrigins));
        }
        AppendLine(lines.bytes,
                   std::string(messages::source::kOriginComment) + CommentText(origins));
        AppendLine(lines.bytes, ContactLine(AsUtf8(found.address)));
    }
    return lines;
}

}  // namespace core
