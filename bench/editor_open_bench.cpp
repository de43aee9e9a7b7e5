// How long the editor window takes to open a folder (its first list loaded and painted) and to
// save that list unedited. usage: editor_open_bench FOLDER   (runs offscreen)
#include <QApplication>
#include <QElapsedTimer>
#include <QToolButton>
#include <cstdio>

#include "editor/tfgreylistpruefung.h"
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
    shell::DesktopLauncher launcher;

    QElapsedTimer clock;
    clock.start();
    auto* editor = new TFgreylistPruefung([folder] { return folder; }, dialogs, launcher);
    const qint64 created = clock.restart();
    editor->showMaximized();
    QApplication::processEvents();
    const qint64 shown = clock.restart();
    editor->findChild<QToolButton*>(QStringLiteral("btsort"))->click();
    QApplication::processEvents();
    const qint64 sorted = clock.elapsed();
    std::printf(
        "create and load: %lld ms\nshow and paint: %lld ms\nsort, write and reload: %lld ms\n",
        static_cast<long long>(created), static_cast<long long>(shown),
        static_cast<long long>(sorted));
    delete editor;
    return 0;
}
