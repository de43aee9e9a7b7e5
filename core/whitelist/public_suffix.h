#pragma once

#include <string_view>

namespace core {

/// True when domain (lowercase, as A-label or UTF-8) is a public suffix: a name under which
/// anyone may register their own domain ("de", "co.uk", "github.io"), by the rules of the Public
/// Suffix List, its ICANN and private sections alike, as the system's libpsl reads it. Only
/// listed suffixes count: an unknown top-level name is none.
bool IsPublicSuffix(std::string_view domain);

}  // namespace core
