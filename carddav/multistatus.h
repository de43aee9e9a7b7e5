#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace carddav {

/// One card of a CardDAV multistatus answer (RFC 6352, 8.6).
struct CardInAnswer {
    std::string href;
    std::string etag;
    std::string vcard;  // the address-data text; empty when the server gave none
};

/// The cards of a multistatus answer to an addressbook-query REPORT, in the answer's order.
/// Only the text of DAV: and CardDAV elements is taken; no entity, DTD or link of the answer
/// is followed. Malformed XML throws a German message that names source.
std::vector<CardInAnswer> ReadMultistatus(std::string_view xml, const std::string& source);

}  // namespace carddav
