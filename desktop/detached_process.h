#pragma once

#include <optional>
#include <string>
#include <vector>

namespace desktop {

/// The file program names, searched on the PATH as the shell does when it holds no slash (an
/// empty PATH entry is the current folder); nothing when there is no such executable file.
std::optional<std::string> ResolveProgram(const std::string& program);

/// Starts program (searched on the PATH) with arguments as they are, byte for byte, detached
/// from this process so that it outlives it and leaves no zombie. False when it cannot be
/// started (not found, not executable).
bool StartDetached(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace desktop
