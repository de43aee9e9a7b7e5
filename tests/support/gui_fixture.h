#pragma once

#include <QObject>
#include <QtGlobal>

#include "support/recording_launcher.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

namespace testing_support {

/// What every window test starts from: a fresh folder, scripted dialogs, a recording launcher.
struct GuiFixture {
    TempDir dir;
    ScriptedDialogs dialogs;
    RecordingLauncher launcher;
};

/// The control of that objectName below root; a missing control ends the test run.
template <typename Widget>
Widget* FindChild(const QObject* root, const char* name) {
    auto* widget = root->findChild<Widget*>(QString::fromLatin1(name));
    if (widget == nullptr) {
        qFatal("no control %s", name);
    }
    return widget;
}

}  // namespace testing_support
