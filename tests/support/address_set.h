#pragma once

#include <set>
#include <string>

#include "core/sources/source_reading.h"

namespace testing_support {

/// The addresses a reader found, as a set: the tables name what must be found, not in which
/// order or how often.
inline std::set<std::string> AddressSet(const core::SourceReading& reading) {
    std::set<std::string> addresses;
    for (const core::FoundAddress& found : reading.addresses) {
        addresses.insert(found.address);
    }
    return addresses;
}

}  // namespace testing_support
