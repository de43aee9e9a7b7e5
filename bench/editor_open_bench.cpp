// How long the editor window takes to open a folder (its first list loaded and painted) and to
// sort that list, and the longest time the event loop stood still meanwhile (how long the
// program would look frozen). usage: editor_open_bench FOLDER   (runs offscreen)
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "editor/list_editor_window.h"
#include "main/window_writes.h"
#include "ui/qt_dialog_backend.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: editor_open_bench FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    ui::QtDialogBackend dialogs;
    desktop::DesktopLauncher launcher;

    QElapsedTimer sinceBeat;
    qint64 longestStill = 0;
    QTimer heartbeat;
    heartbeat.setInterval(10);
    QObject::connect(&heartbeat, &QTimer::timeout,
                     [&] { longestStill = std::max(longestStill, sinceBeat.restart()); });
    heartbeat.start();
    sinceBeat.start();

    QElapsedTimer clock;
    clock.start();
    WindowWrites writes;
    auto* editor = new ListEditorWindow([folder] { return folder; }, dialogs, launcher, writes);
    editor->showMaximized();
    QApplication::processEvents();
    const qint64 opened = clock.restart();
    longestStill = std::max(longestStill, sinceBeat.restart());
    const qint64 openedStill = std::exchange(longestStill, 0);
    editor->findChild<QToolButton*>(QStringLiteral("btsort"))->click();
    QApplication::processEvents();
    const qint64 sorted = clock.elapsed();
    longestStill = std::max(longestStill, sinceBeat.elapsed());
    std::printf("open, load and paint: %lld ms, longest time without event processing %lld ms\n",
                static_cast<long long>(opened), static_cast<long long>(openedStill));
    std::printf("sort, write and reload: %lld ms, longest time without event processing %lld ms\n",
                static_cast<long long>(sorted), static_cast<long long>(longestStill));
    delete editor;
    return 0;
}
