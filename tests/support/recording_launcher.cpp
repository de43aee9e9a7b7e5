#include "support/recording_launcher.h"

namespace testing_support {

bool RecordingLauncher::openTarget(const QString& target) {
    opened.push_back(target);
    return succeeds;
}

bool RecordingLauncher::startProgram(const QString& program, const QStringList& arguments) {
    started.push_back(QStringList{program} + arguments);
    return succeeds;
}

QString RecordingLauncher::findProgram(const QString& name) {
    return programsOnPath.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
}

}  // namespace testing_support
