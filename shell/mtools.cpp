#include "shell/mtools.h"

#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace shell {

bool DesktopLauncher::openTarget(const QString& target) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(target));
}

bool DesktopLauncher::startProgram(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

QString DesktopLauncher::findProgram(const QString& name) {
    return QStandardPaths::findExecutable(name);
}

Mtools::Mtools(Launcher& launcher, std::function<void(const QString&)> reportFailure)
    : launcher_(launcher), reportFailure_(std::move(reportFailure)) {}

void Mtools::ShellOpen(const std::string& target) {
    if (target.empty()) {
        return;
    }
    const QString path = QFile::decodeName(target.c_str());
    if (!launcher_.openTarget(path)) {
        reportFailure_(QStringLiteral("%1 kann nicht geöffnet werden.").arg(path));
    }
}

void Mtools::ShellOpenWith(const std::string& program, const std::string& parameters) {
    if (program.empty()) {
        return;
    }
    const QString name = QFile::decodeName(program.c_str());
    const QString argument = QFile::decodeName(parameters.c_str());
    if (program == "notepad" && launcher_.findProgram(name).isEmpty()) {
        ShellOpen(parameters);
        return;
    }
    const QStringList arguments = parameters.empty() ? QStringList() : QStringList{argument};
    if (!launcher_.startProgram(name, arguments)) {
        reportFailure_(QStringLiteral("Das Programm %1 kann nicht gestartet werden.").arg(name));
    }
}

}  // namespace shell
