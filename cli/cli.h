#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cli {

enum ExitCode { kSuccess = 0, kFailure = 1, kUsage = 2 };

/// Runs greylist-cli with args (without the program name); programFolder decides the default
/// contact folder and output as the program's start-up rules do.
int Run(const std::vector<std::string>& args, const std::string& programFolder, std::ostream& out,
        std::ostream& err);

}  // namespace cli
