#pragma once

#include <curl/curl.h>

#include <string>

namespace carddav {

/// A short German cause for a failure curl reports, for "... gescheitert: CAUSE".
std::string CurlFailureCause(CURLcode code);

}  // namespace carddav
