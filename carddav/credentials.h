#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace carddav {

struct Credentials {
    std::string user;
    std::string password;
};

/// The login for host: from the environment (GREYLIST_CARDDAV_USER and
/// GREYLIST_CARDDAV_PASSWORD, when the password is set), else from the netrc file at netrcPath
/// (its "machine host" entry, else its "default" one) when that file exists. The file must be a
/// regular file of the user running the program that nobody else may read; otherwise it is
/// refused with a German message rather than used. None: ask without a login.
std::optional<Credentials> FindCredentials(const std::string& host, const std::string& netrcPath);

/// The login for host in the text of a netrc file, as ftp(1) and curl read it.
std::optional<Credentials> NetrcLogin(std::string_view netrc, std::string_view host);

/// Where the netrc file is looked for when none is named: $HOME/.netrc, or empty.
std::string DefaultNetrcPath();

}  // namespace carddav
