#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "contacts/contact_folder.h"
#include "contacts/write_signals.h"
#include "main/ending_signals.h"
#include "main/main_window.h"
#include "shell/desktop_actions.h"
#include "ui/qt_dialog_backend.h"

int main(int argc, char** argv) {
    contacts::PrepareProcessForFileWrites();
    EndingSignals endingSignals;
    QApplication application(argc, argv);
    endingSignals.handleInEventLoop();
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_de"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTexts);
    }
    ui::QtDialogBackend dialogs;
    shell::DesktopLauncher launcher;
    MainWindow window(contacts::ProgramFolder(), dialogs, launcher);
    window.show();
    return QApplication::exec();
}
