#pragma once

#include <string>

namespace cli {

/// The share of --max-loss, 0 to 100 with a point; anything else is a UsageError.
double ParseMaxLoss(const std::string& text);

}  // namespace cli
