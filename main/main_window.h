#pragma once

#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/whitelist/list_order.h"
#include "core/whitelist/whitelist_run.h"
#include "desktop/desktop_actions.h"
#include "main/run_log.h"
#include "main/window_writes.h"
#include "main/windowed_run.h"
#include "ui/dialog_backend.h"
#include "ui/file_dialogs.h"

class ListEditorWindow;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace ui {
class StatusPanels;
}

/// The main window "Greylist Ausnahmen": the commands as a column of buttons, the run log with
/// the findings and the written whitelist on two pages, the contact folder in the status bar.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    /// programFolder ends in "/"; the contact folder is found there at creation.
    MainWindow(std::string programFolder, ui::DialogBackend& dialogs, desktop::Launcher& launcher,
               QWidget* parent = nullptr);
    /// Editor windows still open go with the main window: they read its contact folder.
    ~MainWindow() override;

    /// The current contact folder; editor windows read it anew at every load.
    const std::string& contactFolder() const { return contactFolder_; }

    /// Calls end at once, or, while a whitelist run, a write or an address book's fetch is
    /// going, cancels the wait for a lock and calls end once it has ended, so that a write is
    /// never cut off halfway.
    void endAfterRun(std::function<void()> end);

protected:
    /// Closing ends the program; each editor with unsaved text asks first, and a save that
    /// fails or is declined (the list changed on disk) keeps the program open.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void connectHandlers();
    void chooseFolder();
    void showFolder();
    void activateCompanion();
    void importFile();
    /// An address book fetched from a CardDAV server into a contact list, its address typed
    /// into the import dialog's name field.
    void importAddressBook(const std::string& address);
    ListEditorWindow* editLists();
    void runWhitelist();
    /// The run's log lines as the run goes, before its question and while it waits.
    void startShowingProgress(QTimer& progress);
    /// The open editors' lists with unsaved text, which the run does not read.
    void logUnsavedEdits();
    /// The log's end, the findings and the written whitelist of a finished run.
    void presentRun(const std::string& target, const core::WhitelistRunResult& result);
    /// "Whitelist ... würde nicht ersetzt: ...": true to replace the whitelist anyway.
    bool confirmLoss(const core::WhitelistChange& change, const std::string& target);
    /// Shows the list of the finding on that log line at its line, in the editor window that
    /// shows that list already, else in a new one.
    void openFinding(int logLine);
    ListEditorWindow* editorShowing(const std::string& path) const;
    void showContactFolder();
    /// A run, a write or a fetch going: the commands that would start another wait for its end,
    /// and so does an ending.
    bool busy() const;
    /// Brings the commands and a waiting ending up to date after busy() may have changed.
    void showBusy();
    /// "Datei ... ist gesperrt; warte …" in the log, beside "Abbrechen".
    void showLockWait(const std::string& path);
    void addNote(const std::string& note);

    const std::string programFolder_;
    ui::DialogBackend& dialogs_;
    desktop::Launcher& launcher_;
    desktop::DesktopActions desktopActions_;
    std::string contactFolder_;
    core::ListOrder listOrder_;
    ui::RememberingFileDialog saveDialog_;
    ui::RememberingFileDialog openDialog_;
    std::vector<QPointer<ListEditorWindow>> editors_;

    QPushButton* importButton_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QPushButton* runButton_ = nullptr;
    QPushButton* activateButton_ = nullptr;
    QPushButton* showFolderButton_ = nullptr;
    QPushButton* chooseFolderButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;  // shown while a run waits
    QTabWidget* pages_ = nullptr;
    QWidget* logPage_ = nullptr;
    QPlainTextEdit* logBox_ = nullptr;
    QWidget* resultPage_ = nullptr;
    QPlainTextEdit* resultBox_ = nullptr;
    ui::StatusPanels* status_ = nullptr;
    QLabel* findingCount_ = nullptr;  // in the status bar, seen from either page
    std::optional<RunLog> runLog_;    // on logBox_
    WindowedRun windowedRun_;
    WindowWrites writes_;
    bool fetching_ = false;
    bool shownBusy_ = false;
    QPointer<QWidget> focusBeforeBusy_;  // given back when the commands are enabled again
    std::function<void()> endAfterRun_;
};
