#include "desktop/desktop_actions.h"

#include <QDesktopServices>
#include <QUrl>

#include <QUtf8StringView>

#include "desktop/detached_process.h"

namespace desktop {

bool DesktopLauncher::openTarget(const std::string& target) {
    if (!QUtf8StringView(target).isValidUtf8()) {
        // A QString cannot hold such a path; xdg-open gets its bytes.
        return StartDetached("xdg-open", {target});
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(target)));
}

bool DesktopLauncher::startProgram(const std::string& program,
                                   const std::vector<std::string>& arguments) {
    return StartDetached(program, arguments);
}

bool DesktopLauncher::hasProgram(const std::string& name) {
    // The same search that starts it, so that what is found here also starts.
    return ResolveProgram(name).has_value();
}

DesktopActions::DesktopActions(Launcher& launcher, FailureReport reportFailure)
    : launcher_(launcher), reportFailure_(std::move(reportFailure)) {}

void DesktopActions::open(const std::string& target) {
    if (target.empty()) {
        return;
    }
    if (!launcher_.openTarget(target)) {
        reportFailure_("%s kann nicht geöffnet werden.", target);
    }
}

void DesktopActions::openWith(const std::string& program, const std::string& parameters) {
    if (program.empty()) {
        return;
    }
    if (program == "notepad" && !launcher_.hasProgram(program)) {
        open(parameters);
        return;
    }
    const std::vector<std::string> arguments =
        parameters.empty() ? std::vector<std::string>() : std::vector<std::string>{parameters};
    if (!launcher_.startProgram(program, arguments)) {
        reportFailure_("Das Programm %s kann nicht gestartet werden.", program);
    }
}

}  // namespace desktop
