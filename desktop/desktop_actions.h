#pragma once

#include <functional>
#include <string>
#include <vector>

namespace desktop {

/// What the desktop does for the shell helpers; tests put a recording one in its place. Paths
/// and arguments are bytes, exactly as the file system has them.
class Launcher {
public:
    virtual ~Launcher() = default;
    /// Opens a folder or document with the desktop's default application.
    virtual bool openTarget(const std::string& target) = 0;
    /// Starts program detached with arguments, never through a shell.
    virtual bool startProgram(const std::string& program,
                              const std::vector<std::string>& arguments) = 0;
    /// True when a program of that name is on the PATH.
    virtual bool hasProgram(const std::string& name) = 0;
};

/// The desktop: QDesktopServices, or xdg-open for a path that is not valid UTF-8, and programs
/// started with their exact argument bytes.
class DesktopLauncher : public Launcher {
public:
    bool openTarget(const std::string& target) override;
    bool startProgram(const std::string& program,
                      const std::vector<std::string>& arguments) override;
    bool hasProgram(const std::string& name) override;
};

/// Tells the user what could not be opened or started: a German message pattern with one "%s"
/// and the path or program that takes its place.
using FailureReport = std::function<void(const char* pattern, const std::string& path)>;

/// The shell helpers of the windows. Neither waits for what it started; what cannot be opened
/// or started is told to the user through reportFailure, as a desktop shell would.
class DesktopActions {
public:
    DesktopActions(Launcher& launcher, FailureReport reportFailure);

    /// Opens a folder or document; nothing happens for an empty target.
    void open(const std::string& target);

    /// Starts program with the parameter string as its one argument (no shell, no quoting);
    /// nothing happens for an empty program. "notepad" falls back to the desktop's default
    /// application for the file where there is no notepad.
    void openWith(const std::string& program, const std::string& parameters);

private:
    /// Opens target; when that fails, says why: withoutOpener when there is no xdg-open.
    void openOrSay(const std::string& target, const char* withoutOpener);

    Launcher& launcher_;
    FailureReport reportFailure_;
};

}  // namespace desktop
