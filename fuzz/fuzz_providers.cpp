// The admin's changes to the list of shared mail providers: either a German error naming the
// line, or a list in which every domain it adds counts and every domain it takes out does not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/user_error.h"
#include "core/whitelist/filter_domain.h"
#include "core/whitelist/shared_providers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view changes(reinterpret_cast<const char*>(data), size);
    core::SharedProviders providers = core::SharedProviders::FromText("", "", "");
    try {
        providers = core::SharedProviders::FromText("gmail.com\nyahoo.*\n", changes, "eigene");
    } catch (const core::UserError& error) {
        if (!std::string_view(error.what()).starts_with("Liste der Mail-Anbieter eigene, Zeile ")) {
            std::abort();
        }
        return 0;
    }
    // The last line about a plain domain decides, as the changes are applied in order.
    const std::size_t start =
        changes.rfind('\n', changes.size() - (changes.ends_with('\n') ? 2 : 0));
    std::string_view last = changes.substr(start == std::string_view::npos ? 0 : start + 1);
    const auto trim = [](std::string_view text) {
        const std::size_t first = text.find_first_not_of(" \t\r\n");
        return first == std::string_view::npos
                   ? std::string_view()
                   : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    };
    last = trim(last);
    const bool remove = last.starts_with('-');
    if (remove) {
        last = trim(last.substr(1));
    }
    if (last.empty() || last.front() == '#' || last.ends_with(".*")) {
        return 0;
    }
    const core::FilterDomain domain = core::DomainOfEntry("*@" + std::string(last));
    if (domain.problem.empty() && providers.Contains(domain.ascii) == remove) {
        std::abort();
    }
    return 0;
}
