/*
 * Opens files and starts programs for the windows, and turns each failure into a message pattern
 * plus the name that fills it. DesktopActions decides what to try and which pattern fits, while
 * its Launcher does the work, here through Qt or StartDetached. A missing program is normally
 * looked for only after a failure, to choose the message; "notepad" alone is looked for
 * beforehand.
 */
#include "desktop/desktop_actions.h"

#include <QDesktopServices>
#include <QUrl>

#include <QUtf8StringView>

#include "desktop/detached_process.h"

namespace desktop {
namespace {

// What the user is told when the desktop cannot help: what is missing, where it is known.
constexpr const char* kCannotOpen = "%s kann nicht geöffnet werden.";
constexpr const char* kNoOpener =
    "%s kann nicht geöffnet werden: xdg-open fehlt (Paket xdg-utils).";
constexpr const char* kNoTextEditor =
    "%s kann nicht geöffnet werden: weder notepad noch xdg-open (Paket xdg-utils) gefunden.";
constexpr const char* kProgramMissing = "Das Programm %s fehlt oder ist nicht ausführbar.";
constexpr const char* kCannotStart = "Das Programm %s kann nicht gestartet werden.";
constexpr const char* kOpener = "xdg-open";
constexpr const char* kTextEditor = "notepad";

}  // namespace

bool DesktopLauncher::openTarget(const std::string& target) {
    if (!QUtf8StringView(target).isValidUtf8()) {
        // A QString cannot hold such a path; xdg-open gets its bytes.
        return StartDetached("xdg-open", {target});
    }
    // fromLocalFile takes the whole string as a path, so a name such as "a#b.txt" is not cut at
    // the '#'.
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

void DesktopActions::open(const std::string& target) { openOrSay(target, kNoOpener); }

void DesktopActions::openOrSay(const std::string& target, const char* withoutOpener) {
    if (target.empty() || launcher_.openTarget(target)) {
        return;
    }
    reportFailure_(launcher_.hasProgram(kOpener) ? kCannotOpen : withoutOpener, target);
}

void DesktopActions::openWith(const std::string& program, const std::string& parameters) {
    if (program.empty()) {
        return;
    }
    // Only the bare word "notepad" has this fallback; a path that ends in it is started like any
    // other program. With empty parameters openOrSay then does nothing.
    if (program == kTextEditor && !launcher_.hasProgram(program)) {
        openOrSay(parameters, kNoTextEditor);
        return;
    }
    // An empty string gives no argument at all, not one empty argument; "a b.txt" stays a single
    // argument.
    const std::vector<std::string> arguments =
        parameters.empty() ? std::vector<std::string>() : std::vector<std::string>{parameters};
    if (!launcher_.startProgram(program, arguments)) {
        reportFailure_(launcher_.hasProgram(program) ? kCannotStart : kProgramMissing, program);
    }
}

}  // namespace desktop
