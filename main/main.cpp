#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "core/files/write_signals.h"
#include "core/lists/contact_folder.h"
#include "desktop/desktop_actions.h"
#include "main/ending_signals.h"
#include "main/main_window.h"
#include "ui/qt_dialog_backend.h"

int main(int argc, char** argv) {
    core::PrepareProcessForFileWrites();
    EndingSignals endingSignals;
    QApplication application(argc, argv);
    endingSignals.handleInEventLoop();
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_de"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTexts);
    }
    ui::QtDialogBackend dialogs;
    desktop::DesktopLauncher launcher;
    MainWindow window(core::ProgramFolder(), dialogs, launcher);
    window.show();
    return QApplication::exec();
}
