/*
 * Puts the program's commands in one window and keeps them from getting in each other's way. A
 * whitelist run, a write and an address book's fetch count as busy: busy() asks for all three, and
 * showBusy() turns a change of it into disabled buttons, the return of the focus and the delayed
 * call of an ending. Messages of a run or a write go through the run log to the log page, and a
 * double-click on a finding there leads to an editor window. The controls are created before the
 * handlers, which are connected to them.
 */
#include "main/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "carddav/book_address.h"
#include "carddav/book_import.h"
#include "carddav/messages.h"
#include "core/files/leftover_notes.h"
#include "core/lists/contact_folder.h"
#include "core/lists/source_import.h"
#include "core/messages.h"
#include "core/user_error.h"
#include "editor/list_editor_window.h"
#include "main/book_login.h"
#include "main/hand_over.h"
#include "ui/application_title.h"
#include "ui/display_text.h"
#include "ui/message_boxes.h"
#include "ui/object_name.h"
#include "ui/show_file_text.h"
#include "ui/status_panels.h"

namespace {

constexpr int kClientWidth = 642;
constexpr int kClientHeight = 416;
constexpr const char* kWhitelistKept = "Datei %s nicht ersetzt: die bisherige Whitelist bleibt";
// The entries of a loss question's details: enough to see what goes, few enough to lay out.
constexpr std::size_t kMostLostEntriesShown = 1000;
// How often the log of a running run is brought up to date: often enough to follow it, seldom
// enough that a run of many lists does not spend its time laying out the log.
constexpr int kProgressMilliseconds = 200;

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int left,
                        int top, int width) {
    auto* button = ui::Named(new QPushButton(caption, parent), name);
    button->setGeometry(left, top, width, 25);
    return button;
}

// A page that a multi-line text box fills completely.
QPlainTextEdit* AddTextPage(QTabWidget* pages, QWidget* page, const char* boxName,
                            const QString& caption) {
    auto* box = ui::Named(new QPlainTextEdit(page), boxName);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setTabChangesFocus(true);  // multi-line boxes pass Tab on to the next control
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    pages->addTab(page, caption);
    return box;
}

// The loss question's details: the entries of the existing whitelist that would go.
QString LostEntries(const core::WhitelistChange& change) {
    if (change.removed.empty()) {
        return {};
    }
    // With 1200 entries lost this gives the heading, the first 1000 entries and "… und 200
    // weitere"; with exactly 1000 that last line is left out.
    QStringList lines{QStringLiteral("Diese Einträge fielen weg:")};
    for (std::size_t index = 0;
         index < std::min(change.removed.size(), kMostLostEntriesShown); ++index) {
        lines << ui::ToLogLine(change.removed[index]);
    }
    if (change.removed.size() > kMostLostEntriesShown) {
        lines << QStringLiteral("… und %1 weitere").arg(change.removed.size() - kMostLostEntriesShown);
    }
    return lines.join(u'\n');
}

// The save dialog's initial folder: the program folder without its trailing separator.
QString InitialFolder(const std::string& programFolder) {
    std::string folder = programFolder;
    // "/opt/liste/" becomes "/opt/liste", while "/" alone stays as it is, since without its slash
    // no folder would be left.
    if (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return ui::ToDisplay(folder);
}

}  // namespace

MainWindow::MainWindow(std::string programFolder, ui::DialogBackend& dialogs,
                       desktop::Launcher& launcher, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      programFolder_(std::move(programFolder)),
      dialogs_(dialogs),
      launcher_(launcher),
      desktopActions_(launcher,
                      [this](const char* pattern, const std::string& path) {
                          ui::ShowInfoBox(dialogs_, this, ui::ToDisplay(pattern, path));
                      }),
      listOrder_(core::ListOrder::UserLocaleName()),
      saveDialog_(ui::RememberingFileDialog::Kind::Save, QStringLiteral("Whitelist speichern"),
                  {QStringLiteral("Textdateien (*.txt)"), QStringLiteral("Alle Dateien (*)")},
                  QStringLiteral("twexlist.txt")),
      openDialog_(ui::RememberingFileDialog::Kind::Open, QString(),
                  {QStringLiteral("Alle Dateien (*)")}, QString()),
      writes_({[this](const std::string& path) { showLockWait(path); },
               [this](const std::string& note) { addNote(note); },
               [this](bool) { showBusy(); }}) {
    setObjectName(QStringLiteral("FGreylist"));
    setWindowTitle(QStringLiteral("Greylist Ausnahmen"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(kClientWidth, kClientHeight);
    createControls();
    connectHandlers();
    // The program folder ends in "/": the lists' paths get one separator, as the CLI's do.
    contactFolder_ = core::WithoutTrailingSeparators(core::InitialContactFolder(programFolder_));
    showContactFolder();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

MainWindow::~MainWindow() {
    // editLists() gives the editors no parent, so Qt would not delete them with this window. A
    // QPointer whose editor is gone already is null, and deleting null does nothing. The loop runs
    // in the destructor's body, while the members the editors refer to still exist.
    for (const QPointer<ListEditorWindow>& editor : editors_) {
        delete editor.data();
    }
}

void MainWindow::createControls() {
    importButton_ = MakeButton(this, "btimport", QStringLiteral("Datei importieren"), 10, 5, 131);
    editButton_ = MakeButton(this, "btedit", QStringLiteral("Dateien bearbeiten"), 10, 35, 131);
    runButton_ = MakeButton(this, "btsave", QStringLiteral("Whitelist erstellen"), 10, 65, 130);
    activateButton_ = MakeButton(this, "btcopy", QStringLiteral("Aktivieren"), 10, 95, 131);
    showFolderButton_ =
        MakeButton(this, "btOrdnerzeigen", QStringLiteral("Ordner anzeigen"), 5, 330, 130);
    chooseFolderButton_ =
        MakeButton(this, "btordner", QStringLiteral("Ordner wählen"), 5, 365, 130);
    cancelButton_ = MakeButton(this, "btabbrechen", QStringLiteral("Abbrechen"), 10, 125, 131);
    cancelButton_->hide();

    pages_ = ui::Named(new QTabWidget(this), "control");
    pages_->setGeometry(150, 0, 492, 397);
    logPage_ = ui::Named(new QWidget(pages_), "TabSheet1");
    logBox_ = AddTextPage(pages_, logPage_, "Protokoll", QStringLiteral("Protokoll"));
    logBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Mouse events of a scroll area go to its viewport, so a filter on the box itself would not
    // see the double-click.
    logBox_->viewport()->installEventFilter(this);  // a double-click on a finding
    // The log needs the finished box, so it is created here and not with the other members;
    // nothing may log before this.
    runLog_.emplace(*logBox_);
    resultPage_ = ui::Named(new QWidget(pages_), "TabSheet2");
    resultBox_ = AddTextPage(pages_, resultPage_, "Memo1", QStringLiteral("Whitelist"));
    resultBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resultBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resultBox_->setPlainText(QStringLiteral("Klicken Sie auf Whitelist erstellen!"));
    pages_->setCurrentWidget(logPage_);

    status_ = ui::Named(new ui::StatusPanels({120, 50}, this), "Status");
    status_->setGeometry(0, 397, kClientWidth, 19);
    status_->setPanelText(0, QStringLiteral("Kontaktordner:"));
    findingCount_ = ui::Named(new QLabel(status_), "Befunde");
    status_->addPermanentWidget(findingCount_);

    setTabOrder(runButton_, chooseFolderButton_);
    setTabOrder(chooseFolderButton_, importButton_);
    setTabOrder(importButton_, showFolderButton_);
    setTabOrder(showFolderButton_, activateButton_);
    setTabOrder(activateButton_, editButton_);
    setTabOrder(editButton_, pages_);
    runButton_->setFocus();
}

void MainWindow::connectHandlers() {
    const auto connectClick = [this](QPushButton* button, auto handler) {
        connect(button, &QPushButton::clicked, this,
                ui::Guarded(dialogs_, this, [this, handler] { (this->*handler)(); }));
    };
    connectClick(runButton_, &MainWindow::runWhitelist);
    connectClick(importButton_, &MainWindow::importFile);
    connectClick(editButton_, &MainWindow::editLists);
    connectClick(chooseFolderButton_, &MainWindow::chooseFolder);
    connectClick(showFolderButton_, &MainWindow::showFolder);
    connectClick(activateButton_, &MainWindow::activateCompanion);
    connect(cancelButton_, &QPushButton::clicked, this, [this] {
        windowedRun_.cancel();
        writes_.cancel();
    });
}

void MainWindow::showContactFolder() { status_->setPanelText(1, ui::ToDisplay(contactFolder_)); }

void MainWindow::chooseFolder() {
    ui::ChooseFolder(dialogs_, this, QStringLiteral("Verzeichniswahl"), contactFolder_);
    showContactFolder();
}

void MainWindow::showFolder() { desktopActions_.open(contactFolder_); }

void MainWindow::activateCompanion() {
    desktopActions_.openWith(programFolder_ + "brendock.exe", "Tarnwick");
}

void MainWindow::importFile() {
    const std::optional<QString> source = openDialog_.execute(dialogs_, this, QString());
    if (!source) {
        return;
    }
    // Checked before the text is taken for a path: an address is fetched, and no file of that name
    // is looked for.
    if (const auto address = carddav::AddressTypedAsFileName(ui::ToPathBytes(*source))) {
        importAddressBook(*address);
        return;
    }
    // Read by content: a plain list as ever, an address book or an mbox of sent mail by its
    // reader. A Maildir is a folder, which this file dialog does not pick: the CLI imports it.
    const std::string path = ui::ToPathBytes(*source);
    core::ImportOptions options;
    core::ImportResult result;
    // Called a second time after a refusal, so it refers to options and sees the changed flag. The
    // folder is copied at each call: the folder button stays enabled during a write and could
    // change contactFolder_ while the job is still going. path and result are locals, so the job
    // must have ended when run() returns.
    const auto import = [&] {
        writes_.run([&result, &path, &options, folder = contactFolder_] {
            result = core::ImportSource(path, folder, options);
        });
    };
    try {
        import();
    } catch (const core::LooksLikeReceivedMail& refused) {
        const QString question = ui::ToDisplay(core::WithFullStop(refused.what())) +
                                 QStringLiteral(" Trotzdem importieren?");
        if (!dialogs_.askYesNo(this, {QString::fromUtf8(ui::kApplicationTitle), question,
                                      ui::MessageIcon::Question, true})) {
            return;
        }
        // A second refusal or another error from here on leaves importFile(): the handler does not
        // catch what is thrown inside itself.
        options.evenIfReceived = true;
        import();
    }
    QString text =
        ui::ToDisplay(core::FormatMessage(core::messages::kFileCreated, result.destination));
    if (!result.summary.empty()) {
        text += QLatin1Char('\n') + ui::ToDisplay(result.summary);
    }
    ui::ShowInfoBox(dialogs_, this, text);
}

void MainWindow::importAddressBook(const std::string& address) {
    carddav::BookImportRequest request;
    request.url = address;
    request.contactFolder = contactFolder_;
    // The fetch may take up to its timeout: the window keeps painting meanwhile, and one fetch
    // at a time, no run meanwhile, and no ending before its end.
    fetching_ = true;
    showBusy();
    // Runs on every way out, exceptions included, so the buttons stay disabled through the
    // questions and the write too. The flag is cleared first, since showBusy() asks busy() for the
    // new state.
    const auto afterFetch = qScopeGuard([this] {
        fetching_ = false;
        showBusy();
    });
    const std::optional<carddav::PreparedBook> prepared =
        PrepareBookWithLogin(this, dialogs_, std::move(request));
    if (!prepared) {
        return;
    }
    const carddav::PreparedBook& book = *prepared;
    if (book.unchanged) {
        ui::ShowInfoBox(
            dialogs_, this,
            ui::ToDisplay(core::FormatMessage(core::messages::kFileUnchanged, book.destination)));
        return;
    }
    if (book.losesTooMuch() && !dialogs_.askYesNo(this, {QString::fromUtf8(ui::kApplicationTitle),
                                                         ui::ToDisplay(core::FormatMessage(
                                                             carddav::messages::kLossQuestion,
                                                             {book.destination, book.lossReason})),
                                                         ui::MessageIcon::Question, true})) {
        return;
    }
    writes_.run([&book] { carddav::WriteBookImport(book); });
    ui::ShowInfoBox(
        dialogs_, this,
        ui::ToDisplay(core::FormatMessage(core::messages::kFileCreated, book.destination)) +
            QLatin1Char('\n') + ui::ToDisplay(book.summary));
}

ListEditorWindow* MainWindow::editLists() {
    std::erase_if(editors_,
                  [](const QPointer<ListEditorWindow>& closed) { return closed.isNull(); });
    // The editor gets a function and not the folder's present value, so a folder chosen later
    // counts for it too. The function uses this window, which therefore has to outlive the editor.
    auto* editor =
        new ListEditorWindow([this] { return contactFolder_; }, dialogs_, launcher_, writes_);
    editors_.emplace_back(editor);
    editor->showMaximized();
    return editor;
}

// A second call during the same work replaces the first: if the user closes the window and a
// signal arrives before the write is done, the signal's end is the one called. While work is
// going, end waits in endAfterRun_ until showBusy() finds nothing going any more.
void MainWindow::endAfterRun(std::function<void()> end) {
    if (!busy()) {
        end();
        return;
    }
    endAfterRun_ = std::move(end);
    windowedRun_.cancel();
    writes_.cancel();
}

bool MainWindow::busy() const {
    return windowedRun_.running() || writes_.running() || fetching_;
}

void MainWindow::showBusy() {
    // Calls that change nothing stop here. While an address book is fetched and then written,
    // fetching_ stays true, so the write's own start and end pass without effect; otherwise they
    // would save the focus anew, when a disabled button has lost it already.
    const bool busyNow = busy();
    if (busyNow == shownBusy_) {
        return;
    }
    shownBusy_ = busyNow;
    // The window's focus widget, not the application's: the window need not be active. A
    // disabled button would pass its focus on.
    if (busyNow) {
        focusBeforeBusy_ = focusWidget();
    }
    runButton_->setEnabled(!busyNow);
    importButton_->setEnabled(!busyNow);
    if (busyNow) {
        return;
    }
    cancelButton_->hide();
    // Comes after the buttons are enabled, since a disabled widget takes no focus. The QPointer is
    // null if the widget is gone or none had the focus.
    if (focusBeforeBusy_ != nullptr) {
        std::exchange(focusBeforeBusy_, nullptr)->setFocus();
    }
    if (endAfterRun_) {
        // The end is called from the event loop, not from in here, as this may run inside a scope
        // guard of a command that is still returning. The exchange empties endAfterRun_, so one
        // request leads to one call.
        QTimer::singleShot(0, this, std::exchange(endAfterRun_, {}));
    }
}

void MainWindow::showLockWait(const std::string& path) {
    runLog_->addLine(core::FormatMessage(core::messages::kWaitingForLock, path));
    runLog_->show();
    pages_->setCurrentWidget(logPage_);
    cancelButton_->show();
}

void MainWindow::addNote(const std::string& note) {
    runLog_->addLine(note);
    runLog_->show();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The close is refused for now and asked for again by the stored call, which then comes
    // through here with nothing going and reaches the editors.
    if (busy()) {
        event->ignore();
        endAfterRun([this] { close(); });
        return;
    }
    // The first editor that stays open stops the closing; editors closed before it remain closed.
    for (const QPointer<ListEditorWindow>& editor : editors_) {
        if (editor && !editor->close()) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == logBox_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* click = static_cast<QMouseEvent*>(event);
        // The filter sits on the viewport, so the click's position is in the coordinates
        // cursorForPosition() expects. blockNumber() counts from 0 and takes a wrapped line as
        // one, as findingOnLine() needs it.
        const int line = logBox_->cursorForPosition(click->position().toPoint()).blockNumber();
        ui::Guarded(dialogs_, this, [this, line] { openFinding(line); })();
    }
    // The double-click is passed on as well, so the box still selects the word under it.
    return QWidget::eventFilter(watched, event);
}

void MainWindow::openFinding(int logLine) {
    const std::optional<FindingPlace> finding = runLog_->findingOnLine(logLine);
    if (!finding) {
        return;
    }
    // A second window on a list that is open already would only invite conflicting saves.
    ListEditorWindow* editor = editorShowing(finding->path);
    if (editor == nullptr) {
        editor = editLists();
    } else {
        // Taking out just the minimized bit leaves a maximized window maximized; raising it alone
        // would not restore it.
        editor->setWindowState(editor->windowState() & ~Qt::WindowMinimized);
        editor->raise();
        editor->activateWindow();
    }
    editor->showLine(finding->path, finding->line);
}

ListEditorWindow* MainWindow::editorShowing(const std::string& path) const {
    for (const QPointer<ListEditorWindow>& editor : editors_) {
        // A closed editor may still exist hidden, hence isVisible(). The paths are compared as
        // text, so the same file under another spelling counts as a different one.
        if (editor && editor->isVisible() && editor->currentFile() == path) {
            return editor.data();
        }
    }
    return nullptr;
}

// Both texts go in through one arg() call, which fills the placeholders in a single pass: a target
// whose name holds "%2" keeps it, where two chained calls would put the reason there.
bool MainWindow::confirmLoss(const core::WhitelistChange& change, const std::string& target) {
    // The reason is the CLI's, so both front ends say the same of the same whitelist.
    const QString text = QStringLiteral("Whitelist %1 würde nicht ersetzt: %2. Trotzdem speichern?")
                             .arg(ui::ToDisplay(target), QString::fromUtf8(change.lossReason));
    return dialogs_.askYesNo(this, {QString::fromUtf8(ui::kApplicationTitle), text,
                                    ui::MessageIcon::Question, true, LostEntries(change)});
}

void MainWindow::runWhitelist() {
    std::string target;
    // When WhitelistTarget() yields a path, the user is not asked. Cancelling the save dialog
    // returns before the log is cleared, so the last run's log and findings stay.
    if (const auto transfer = core::WhitelistTarget(std::nullopt, programFolder_)) {
        target = *transfer;
    } else {
        const std::optional<QString> chosen =
            saveDialog_.execute(dialogs_, this, InitialFolder(programFolder_));
        if (!chosen) {
            return;
        }
        target = ui::ToPathBytes(*chosen);
    }
    // Clearing comes first, as it would wipe the notes on unsaved edits; it also sets the folder
    // against which the findings' paths are shortened.
    runLog_->clear(contactFolder_);
    findingCount_->clear();
    logUnsavedEdits();
    // What was logged before a failure is shown with its error box.
    std::optional<QString> summary;
    // This guard stands above the timer and the other guard, and so runs after both are gone. It
    // reads summary as it is then: still empty after a cancelled or failed run, when the findings
    // are left out of the box, and set after a finished one.
    const auto showLog = qScopeGuard([this, &summary] { runLog_->show(summary); });
    QTimer progress;
    startShowingProgress(progress);
    // One run at a time.
    const auto afterRun = qScopeGuard([this] { showBusy(); });
    // Notes come from the run's thread too: handed over to this one, like the run's log.
    HandOver notesToThisThread(this);
    const core::LeftoverNotesTo leftoverNotes([this, &notesToThisThread](const std::string& note) {
        // The note is copied into the call, because the reference may be gone by the time the
        // event loop runs it.
        notesToThisThread.post([this, note] { runLog_->addLine(note); });
    });
    core::WhitelistRunRequest request;
    request.contactFolder = contactFolder_;
    request.target = target;
    request.log = [this](std::string_view line) { runLog_->addLine(line); };
    request.onFinding = [this](const core::LintFinding& finding) { runLog_->addFinding(finding); };
    request.onLockWait = [this](const std::string& path) { showLockWait(path); };
    request.confirmLoss = [this, target](const core::WhitelistChange& change) {
        // The lists read stand beside the question.
        runLog_->show();
        pages_->setCurrentWidget(logPage_);
        return confirmLoss(change, target);
    };
    core::WhitelistRunResult result;
    try {
        result = windowedRun_.run(std::move(request), listOrder_, [this] { showBusy(); });
    } catch (const core::WhitelistRunCancelled& cancelled) {
        // The user asked for it: the log says where the run stopped, no error box.
        runLog_->addLine("");
        runLog_->addLine(cancelled.what());
        return;
    }
    // Set after success alone; it makes the guard add the findings and the counts. The lines of
    // presentRun() still land above them, as they are in the log before the guard runs.
    summary = RunSummary(result.entries, result.listsRead.size(), result.findings);
    if (result.findings > 0) {
        findingCount_->setText(FindingCount(result.findings));
    }
    presentRun(target, result);
}

void MainWindow::startShowingProgress(QTimer& progress) {
    progress.setInterval(kProgressMilliseconds);
    // Without a summary show() moves plain lines and keeps the findings back. The timer is a local
    // of runWhitelist(), so the ticks end with the run.
    connect(&progress, &QTimer::timeout, this, [this] { runLog_->show(); });
    progress.start();
}

void MainWindow::logUnsavedEdits() {
    for (const QPointer<ListEditorWindow>& editor : editors_) {
        if (editor && editor->isModified() && !editor->currentFile().empty()) {
            runLog_->addLine(
                core::FormatMessage(core::messages::kUnsavedEditsLeftOut, editor->currentFile()));
        }
    }
}

void MainWindow::presentRun(const std::string& target, const core::WhitelistRunResult& result) {
    runLog_->addLine("");
    // Outcomes other than a refusal go on to read result.content, which must be set for them. A
    // refusal returns first and does not switch to the result page.
    switch (result.outcome) {
        case core::WhitelistOutcome::Refused:
            runLog_->addLine(core::FormatMessage(kWhitelistKept, target));
            // The page's call to start a run would mislead now that one was refused.
            resultBox_->setPlainText(ui::ToDisplay(kWhitelistKept, target));
            return;
        case core::WhitelistOutcome::Unchanged:
            runLog_->addLine(core::FormatMessage(core::messages::kFileUnchanged, target));
            break;
        default:
            runLog_->addLine(core::FormatMessage(core::messages::kFileCreated, target));
            break;
    }
    // The file holds the whitelist of the run now; it is shown without reading it back.
    ui::ShowFileText(*resultBox_, *result.content);
    pages_->setCurrentWidget(resultPage_);
}
