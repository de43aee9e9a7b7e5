/*
 * Appends each open or start request to a public list and returns the preset succeeds flag, so a
 * call is recorded even when it reports failure; program lookups are answered from programsOnPath
 * and not recorded.
 */
#include "support/recording_launcher.h"

#include <algorithm>

namespace testing_support {

bool RecordingLauncher::openTarget(const std::string& target) {
    opened.push_back(target);
    return succeeds;
}

bool RecordingLauncher::startProgram(const std::string& program,
                                     const std::vector<std::string>& arguments) {
    std::vector<std::string> call{program};
    call.insert(call.end(), arguments.begin(), arguments.end());
    started.push_back(std::move(call));
    return succeeds;
}

bool RecordingLauncher::hasProgram(const std::string& name) {
    return std::find(programsOnPath.begin(), programsOnPath.end(), name) != programsOnPath.end();
}

}  // namespace testing_support
