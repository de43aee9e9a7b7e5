// The domain a mail filter matches for an entry: either a problem, or an A-label form of
// lowercase letters, digits, hyphens and dots that maps to itself again; a plain host name is
// taken as it is, lowercased.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/whitelist/filter_domain.h"

namespace {

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string entry = "*@" + std::string(reinterpret_cast<const char*>(data), size);
    const core::FilterDomain domain = core::DomainOfEntry(entry);
    if (core::IsPlainDomainEntry(entry) &&
        (!domain.problem.empty() || domain.ascii != AsciiLower(core::TrimmedDomainPart(entry)))) {
        std::abort();
    }
    if (!domain.problem.empty()) {
        return 0;
    }
    if (domain.ascii.empty() || domain.unicode.empty() ||
        domain.ascii.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-.") !=
            std::string::npos) {
        std::abort();
    }
    const core::FilterDomain again = core::DomainOfEntry("*@" + domain.ascii);
    if (!again.problem.empty() || again.ascii != domain.ascii) {
        std::abort();
    }
    return 0;
}
