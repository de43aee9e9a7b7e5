#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string>

namespace shell {

/// What the desktop does for the shell helpers; tests put a recording one in its place.
class Launcher {
public:
    virtual ~Launcher() = default;
    /// Opens a folder or document with the desktop's default application.
    virtual bool openTarget(const QString& target) = 0;
    /// Starts program detached with arguments, never through a shell.
    virtual bool startProgram(const QString& program, const QStringList& arguments) = 0;
    /// The full path of a program found on the PATH, or empty.
    virtual QString findProgram(const QString& name) = 0;
};

/// The desktop: QDesktopServices and QProcess.
class DesktopLauncher : public Launcher {
public:
    bool openTarget(const QString& target) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;
    QString findProgram(const QString& name) override;
};

/// The shell helpers of the windows. Neither waits for what it started; what cannot be opened
/// or started is told to the user through reportFailure, as a desktop shell would.
class Mtools {
public:
    Mtools(Launcher& launcher, std::function<void(const QString&)> reportFailure);

    /// Opens a folder or document; nothing happens for an empty target.
    void ShellOpen(const std::string& target);

    /// Starts program with the parameter string as its one argument (no shell, no quoting);
    /// nothing happens for an empty program. "notepad" falls back to the desktop's default
    /// application for the file where there is no notepad.
    void ShellOpenWith(const std::string& program, const std::string& parameters);

private:
    Launcher& launcher_;
    std::function<void(const QString&)> reportFailure_;
};

}  // namespace shell
