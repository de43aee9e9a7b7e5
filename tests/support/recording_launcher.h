#pragma once

#include <QStringList>
#include <vector>

#include "shell/mtools.h"

namespace testing_support {

/// A launcher that starts nothing and records what it was asked to open or start.
class RecordingLauncher : public shell::Launcher {
public:
    bool openTarget(const QString& target) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;
    QString findProgram(const QString& name) override;

    std::vector<QString> opened;
    std::vector<QStringList> started;  // program, then its arguments
    bool succeeds = true;
    QStringList programsOnPath;
};

}  // namespace testing_support
