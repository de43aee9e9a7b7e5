#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace core {

/// Where an admin extends or shortens the shipped list of shared mail providers: the file named
/// by GREYLIST_SHARED_PROVIDERS, else /etc/greylist/shared-mail-providers. A missing file
/// changes nothing.
std::string SharedProvidersChangesPath();

/// The mail providers whose addresses anyone can have (gmail.com, web.de, ...): an entry of one
/// of their domains exempts in the mail-filter formats only the addresses the contact lists
/// name. A list holds one name a line: a domain, or "name.*" for that name under every public
/// suffix; "-" before a name takes it out; "#" starts a comment.
class SharedProviders {
public:
    /// The shipped list with the admin's changes to it. A changes file that cannot be read, or
    /// a line in it that names no domain, fails with a German message naming file and line.
    static const SharedProviders& Installed();

    /// The shipped list (text), then the changes read from changesPath (changes).
    static SharedProviders FromText(std::string_view shipped, std::string_view changes,
                                    const std::string& changesPath);

    /// The shipped list, as it is built into the program.
    static std::string_view Shipped();

    /// True for a provider's domain; domain lowercase, in its A-label or its Unicode form.
    bool Contains(std::string_view domain) const;

private:
    void Apply(std::string_view text, const std::string& source);

    std::unordered_set<std::string> domains_;
    std::unordered_set<std::string> names_;  // of "name.*"
    std::unordered_set<std::string> removed_;
};

}  // namespace core
