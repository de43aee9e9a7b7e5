#pragma once

#include <string>
#include <vector>

namespace shell {

/// Starts program (searched on the PATH) with arguments as they are, byte for byte, detached
/// from this process so that it outlives it and leaves no zombie. False when it cannot be
/// started (not found, not executable).
bool StartDetached(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace shell
