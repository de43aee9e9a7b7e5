/*
 * Builds the set of shared providers from two texts and answers whether a domain belongs to it.
 * Apply sorts the lines into three sets: whole domains, names that count under every public
 * suffix, and domains taken out again. The changes come after the shipped text, so a later line
 * overrides an earlier one about the same name.
 */
#include "core/whitelist/shared_providers.h"

#include <cerrno>
#include <cstdlib>

#include "core/files/file_io.h"
#include "core/messages.h"
#include "core/user_error.h"
#include "core/whitelist/filter_domain.h"
#include "core/whitelist/public_suffix.h"
#include "core/whitelist/shipped_providers.h"

namespace core {
namespace {

constexpr const char* kChangesPath = "/etc/greylist/shared-mail-providers";

std::string_view Trimmed(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::string SharedProvidersChangesPath() {
    const char* given = std::getenv("GREYLIST_SHARED_PROVIDERS");
    return given != nullptr && *given != '\0' ? given : kChangesPath;
}

const SharedProviders& SharedProviders::Installed() {
    // Built at the first call and kept for the whole run, so later edits to the file have no
    // effect. When the initializer throws, the next call tries again.
    static const SharedProviders installed = [] {
        const std::string path = SharedProvidersChangesPath();
        std::string changes;
        if (const auto failure = ReadRegularFile(path, changes)) {
            if (failure->error != ENOENT) {
                throw FileError(*failure);
            }
        }
        return FromText(Shipped(), changes, path);
    }();
    return installed;
}

std::string_view SharedProviders::Shipped() { return kShippedProviders; }

SharedProviders SharedProviders::FromText(std::string_view shipped, std::string_view changes,
                                          const std::string& changesPath) {
    SharedProviders providers;
    providers.Apply(shipped, "");
    providers.Apply(changes, changesPath);
    return providers;
}

void SharedProviders::Apply(std::string_view text, const std::string& source) {
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        // Blank lines and comments are counted as well, so the number in the error message matches
        // the file.
        ++number;
        std::string_view line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const bool remove = line.front() == '-';
        if (remove) {
            line = Trimmed(line.substr(1));
        }
        const bool everySuffix = line.ends_with(".*");
        if (everySuffix) {
            line.remove_suffix(2);
        }
        FilterDomain domain = DomainOfEntry("*@" + std::string(line));
        // A name before ".*" must be a single label, since Contains looks up just what stands
        // before the first dot: "a.b.*" could not match.
        if (domain.problem.empty() && everySuffix && domain.ascii.find('.') != std::string::npos) {
            domain.problem = messages::kProviderNameWithDot;
        }
        if (!domain.problem.empty()) {
            throw UserError(
                FormatMessage(messages::kProviderLineInvalid,
                              {source.empty() ? "(mitgeliefert)" : source, std::to_string(number),
                               std::string(line), domain.problem}));
        }
        // Both IDN forms, so that a name is known without working out its other form.
        std::unordered_set<std::string>& names = everySuffix ? names_ : domains_;
        for (const std::string* form : {&domain.ascii, &domain.unicode}) {
            if (remove) {
                names.erase(*form);
                // A whole domain is remembered as removed because a "name.*" could still match it.
                // For "-name.*" erasing the name is enough.
                if (!everySuffix) {
                    removed_.insert(*form);
                }
            } else {
                names.insert(*form);
                removed_.erase(*form);
            }
        }
    }
}

bool SharedProviders::Contains(std::string_view domain) const {
    thread_local std::string key;
    key.assign(domain);
    if (domains_.contains(key)) {
        return true;
    }
    // With "example.*" listed, "example.co.uk" splits at its first dot into "example" and "co.uk",
    // a public suffix, and matches; "mail.example.de" gives "mail" and does not. After
    // "-example.de" that domain is refused here, before the name is tried.
    const std::size_t dot = domain.find('.');
    if (dot == std::string_view::npos || names_.empty() || removed_.contains(key)) {
        return false;
    }
    key.assign(domain.substr(0, dot));
    return names_.contains(key) && IsPublicSuffix(domain.substr(dot + 1));
}

}  // namespace core
