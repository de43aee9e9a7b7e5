#pragma once

#include <optional>
#include <string>

namespace carddav {

/// An address-book collection's address: http or https, with a host, and without user name or
/// password (a command line is seen by every user of the machine).
struct BookAddress {
    std::string url;     // as curl normalises it
    std::string origin;  // scheme://host:port, what a redirect must keep
    std::string host;
    /// The last non-empty part of the path, decoded: what the contact list is named after.
    std::string name;
};

/// Checks and takes apart url; fails with a German message.
BookAddress ParseBookAddress(const std::string& url);

/// True when text looks like an address the import fetches instead of reading a file.
bool IsBookAddress(const std::string& text);

/// The address typed into a file dialog's name field, which the dialog puts after its folder
/// ("/home/anna/https://dav.example.net/b/"): the text from "http://" or "https://" on where it
/// starts the path or follows a "/"; none for a path of files.
std::optional<std::string> AddressTypedAsFileName(const std::string& path);

/// href of a server's answer as a whole address, resolved against base, without user part;
/// empty when it is none.
std::string AddressOfHref(const std::string& base, const std::string& href);

/// url without the user name and password of its authority ("https://anna:x@h/b/" gives
/// "https://h/b/"), as every address is shown; a text that is no address stays as it is.
std::string WithoutUserInfo(const std::string& url);

/// url with the part that keeps the address out of comments and logs: an "@" becomes "%40",
/// so a comment line holding it gives no whitelist entry.
std::string WithoutAt(const std::string& url);

}  // namespace carddav
