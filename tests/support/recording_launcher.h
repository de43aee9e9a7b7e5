#pragma once

#include <string>
#include <vector>

#include "desktop/desktop_actions.h"

namespace testing_support {

/// A launcher that starts nothing and records what it was asked to open or start, as bytes.
class RecordingLauncher : public desktop::Launcher {
public:
    bool openTarget(const std::string& target) override;
    bool startProgram(const std::string& program,
                      const std::vector<std::string>& arguments) override;
    bool hasProgram(const std::string& name) override;

    std::vector<std::string> opened;
    std::vector<std::vector<std::string>> started;  // program, then its arguments
    bool succeeds = true;
    std::vector<std::string> programsOnPath;
};

}  // namespace testing_support
