#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace carddav {

struct Credentials {
    std::string user;
    std::string password;
    /// Where they came from, as the message of a refused login says it ("aus DATEI, Zeile 3").
    std::string source;
};

/// The login to ask with, or why there is none (for the message when the server wants one).
struct Login {
    std::optional<Credentials> credentials;
    std::string whyNone;
};

/// The login for host: from the environment (GREYLIST_CARDDAV_USER and
/// GREYLIST_CARDDAV_PASSWORD, when the password is set), else from a netrc file (its "machine
/// host" entry, else its "default" one): the one at netrcPath, which must exist, or where
/// netrcPath is empty DefaultNetrcPath() when there is one. The file must be a regular file of
/// the user running the program that nobody else may read; it is opened without following a
/// link and without waiting for a writer, and refused with a German message rather than used.
/// A login is looked for only after KeepSecretsOutOfDumps.
Login FindLogin(const std::string& host, const std::string& netrcPath);

/// Makes the process one that leaves no core file and that no other process of the user may
/// trace, for as long as it runs: a password it held may linger in freed memory.
void KeepSecretsOutOfDumps();

/// A login in a netrc file and the line its "machine" or "default" word stands on.
struct NetrcEntry {
    Credentials login;
    std::size_t line = 0;
};

/// The login for host in the text of a netrc file, as ftp(1) and curl read it.
std::optional<NetrcEntry> NetrcLogin(std::string_view netrc, std::string_view host);

/// Where the netrc file is looked for when none is named: $HOME/.netrc, or empty.
std::string DefaultNetrcPath();

}  // namespace carddav
