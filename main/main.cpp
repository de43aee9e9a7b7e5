/*
 * Answers on the standard streams when no window is needed; otherwise builds the application and
 * its main window and runs the event loop. An ending signal goes through the window, which lets
 * work in progress finish first.
 */
#include <QApplication>
#include <iostream>

#include "core/files/write_signals.h"
#include "core/lists/contact_folder.h"
#include "desktop/desktop_actions.h"
#include "main/ending_signals.h"
#include "main/main_window.h"
#include "main/qt_texts.h"
#include "main/start_without_window.h"
#include "ui/qt_dialog_backend.h"

int main(int argc, char** argv) {
    if (const auto status = AnswerWithoutWindow(argc, argv, std::cout, std::cerr)) {
        return *status;
    }
    core::PrepareProcessForFileWrites();
    EndingSignals endingSignals;
    QApplication application(argc, argv);
    InstallQtGermanTexts();
    // Declared before the window, which keeps references to both and so must be destroyed first.
    ui::QtDialogBackend dialogs;
    desktop::DesktopLauncher launcher;
    MainWindow window(core::ProgramFolder(), dialogs, launcher);
    // A run goes on another thread; a signal ends the program once its write is done.
    endingSignals.handleInEventLoop(
        [&window](std::function<void()> end) { window.endAfterRun(std::move(end)); });
    window.show();
    return QApplication::exec();
}
