// How long the main window's whitelist run takes, from the click on "Whitelist erstellen" until
// the result page is painted, findings of the lists included, next to greylist-cli build on the
// same folder when timed by the caller. usage: gui_run_bench CONTACT_FOLDER   (runs offscreen;
// writes into a scratch folder)
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>

#include "main/main_window.h"
#include "ui/qt_dialog_backend.h"

namespace {

// Notes when a widget has been painted.
class PaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted = true;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: gui_run_bench CONTACT_FOLDER\n");
        return 2;
    }
    QTemporaryDir programFolder;
    const std::string folder = programFolder.path().toStdString() + "/";
    std::filesystem::create_directory_symlink(std::filesystem::absolute(argv[1]),
                                              folder + "kontakte");
    std::filesystem::create_directory(folder + "transfer");
    ui::QtDialogBackend dialogs;
    desktop::DesktopLauncher launcher;
    MainWindow window(folder, dialogs, launcher);
    window.show();
    QApplication::processEvents();

    auto* result = window.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    PaintWatch watch;
    result->viewport()->installEventFilter(&watch);
    QElapsedTimer clock;
    clock.start();
    window.findChild<QPushButton*>(QStringLiteral("btsave"))->click();
    while (!watch.painted) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    std::printf("whitelist run in the window, click to painted result: %lld ms\n",
                static_cast<long long>(clock.elapsed()));
    return 0;
}
