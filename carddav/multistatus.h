#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace carddav {

/// One resource of a WebDAV multistatus answer: a card of an addressbook-query REPORT
/// (RFC 6352, 8.6), or a collection of a PROPFIND.
struct ResourceInAnswer {
    std::string href;
    std::string etag;
    std::string vcard;         // the address-data text; empty when the server gave none
    bool addressBook = false;  // its resourcetype holds CardDAV's addressbook
};

/// The resources of a multistatus answer, in the answer's order.
/// Only the text of DAV: and CardDAV elements is taken; no entity, DTD or link of the answer
/// is followed. Malformed XML throws a German message that names source.
std::vector<ResourceInAnswer> ReadMultistatus(std::string_view xml, const std::string& source);

}  // namespace carddav
