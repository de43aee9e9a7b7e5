#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/files/file_descriptor.h"
#include "editor/list_editor_window.h"
#include "main/main_window.h"
#include "main/qt_texts.h"
#include "support/fake_dav_server.h"
#include "support/gui_fixture.h"
#include "support/run_as_nobody.h"
#include "ui/qt_dialog_backend.h"
#include "ui/status_panels.h"
#include "ui/wrapping_tab_bar.h"

using testing_support::slurp;

namespace {

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        return QObject::eventFilter(watched, event);
    }
};

// A process of the test's own, its output and errors in a file, stopped by its PID. Started with
// posix_spawn: QProcess starts through clone, where clang 14's ThreadSanitizer stops with an
// internal check.
class HelperProcess {
public:
    HelperProcess(std::vector<std::string> argv, const std::string& output) {
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                           O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::vector<char*> arguments;
        for (std::string& argument : argv) {
            arguments.push_back(argument.data());
        }
        arguments.push_back(nullptr);
        if (::posix_spawnp(&pid_, arguments[0], &actions, nullptr, arguments.data(), environ) !=
            0) {
            pid_ = -1;
        }
        ::posix_spawn_file_actions_destroy(&actions);
    }
    ~HelperProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testing_support::GuiFixture> fixture_;
    std::unique_ptr<MainWindow> window_;

    std::string programFolder() const { return fixture_->dir.path() + "/"; }

    MainWindow& open() {
        window_ =
            std::make_unique<MainWindow>(programFolder(), fixture_->dialogs, fixture_->launcher);
        return *window_;
    }
    template <typename Widget>
    Widget* find(const char* name) {
        return testing_support::FindChild<Widget>(window_.get(), name);
    }
    void click(const char* button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
    QString log() { return find<QPlainTextEdit>("Protokoll")->toPlainText(); }
    QString result() { return find<QPlainTextEdit>("Memo1")->toPlainText(); }
    QString statusFolder() { return find<ui::StatusPanels>("Status")->panelText(1); }
    QWidget* currentPage() { return find<QTabWidget>("control")->currentWidget(); }
    static QString bytes(const std::string& path) { return QString::fromStdString(path); }

    // The paths of the regular *.kontakt files of folder in the order the file system gives
    // them, which is the order a run reads them in.
    static QStringList listsInDirectoryOrder(const std::string& folder) {
        QStringList paths;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.is_regular_file() && entry.path().extension() == ".kontakt") {
                paths << bytes(folder + "/" + entry.path().filename().string());
            }
        }
        return paths;
    }
    // Double-clicks that line of the log; the line of the editor window it opens (0-based), or
    // -1 when the editor shows another list.
    void doubleClickLogLine(int logLine) {
        find<QTabWidget>("control")->setCurrentIndex(0);
        auto* box = find<QPlainTextEdit>("Protokoll");
        QTextCursor line(box->document()->findBlockByNumber(logLine));
        QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, box->cursorRect(line).center());
    }
    static int visibleEditors() {
        const QWidgetList tops = QApplication::topLevelWidgets();
        return static_cast<int>(std::count_if(tops.begin(), tops.end(), [](QWidget* top) {
            return qobject_cast<ListEditorWindow*>(top) != nullptr && top->isVisible();
        }));
    }
    // The line of the list the editor opens at, -1 when it opens another list.
    int openFindingOnLogLine(int logLine, const QString& list = QStringLiteral("a.kontakt")) {
        doubleClickLogLine(logLine);
        ListEditorWindow* editor = openEditor();
        auto* tabs = testing_support::FindChild<ui::WrappingTabBar>(editor, "Control");
        if (tabs->tabText(tabs->currentIndex()) != list) {
            return -1;
        }
        return testing_support::FindChild<QPlainTextEdit>(editor, "Memo")
            ->textCursor()
            .blockNumber();
    }
    // The one editor window the main window opened.
    static ListEditorWindow* openEditor() {
        ListEditorWindow* found = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* editor = qobject_cast<ListEditorWindow*>(top);
                editor && editor->isVisible()) {
                if (found != nullptr) {
                    qFatal("more than one editor window");
                }
                found = editor;
            }
        }
        if (found == nullptr) {
            qFatal("no editor window");
        }
        return found;
    }

private slots:
    void init() {
        // Every warning but the offscreen platform's note on showing an editor maximized.
        QTest::failOnWarning(QRegularExpression(
            QStringLiteral("^(?!This plugin does not support propagateSizeHints).*")));
        fixture_ = std::make_unique<testing_support::GuiFixture>();
    }

    void cleanup() {
        QVERIFY(fixture_->dialogs.unexpected.empty());
        window_.reset();
    }

    void startShowsTheWindowAsDesigned() {
        MainWindow& window = open();
        QCOMPARE(window.windowTitle(), QStringLiteral("Greylist Ausnahmen"));
        QCOMPARE(window.size(), QSize(642, 416));
        QCOMPARE(window.minimumSize(), window.maximumSize());
        QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(window.focusWidget(), find<QPushButton>("btsave"));
        QCOMPARE(currentPage(), find<QWidget>("TabSheet1"));
        QCOMPARE(result(), QStringLiteral("Klicken Sie auf Whitelist erstellen!"));
        QCOMPARE(log(), QString());
        QCOMPARE(find<QPushButton>("btsave")->geometry(), QRect(10, 65, 130, 25));
        QCOMPARE(find<QTabWidget>("control")->geometry(), QRect(150, 0, 492, 397));

        const char* order[] = {"btsave", "btordner", "btimport", "btOrdnerzeigen",
                               "btcopy", "btedit",   "control"};
        for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
            QWidget* next = find<QWidget>(order[i])->nextInFocusChain();
            QCOMPARE(next->objectName(), QString::fromLatin1(order[i + 1]));
        }
    }

    // Tab goes through every control, the text box of the shown page included, and comes back
    // to "Whitelist erstellen" without typing a TAB anywhere.
    void tabCyclesThroughEveryControlBackToWhitelistErstellen() {
        MainWindow& window = open();
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* start = find<QPushButton>("btsave");
        start->setFocus();
        QStringList visited;
        for (int stop = 0; stop < 20; ++stop) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.append(QApplication::focusWidget()->objectName());
            if (QApplication::focusWidget() == start) {
                break;
            }
        }
        QCOMPARE(visited, QStringList({"btordner", "btimport", "btOrdnerzeigen", "btcopy", "btedit",
                                       "qt_tabwidget_tabbar", "Protokoll", "btsave"}));
        QCOMPARE(log(), QString());
        find<QPlainTextEdit>("Protokoll")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("qt_tabwidget_tabbar"));
    }

    // The file dialogs are Qt's own: their texts come from Qt's German translations, which the
    // package depends on.
    void qtsOwnDialogTextsAreGerman() {
        QTranslator* texts = InstallQtGermanTexts();
        QVERIFY(texts != nullptr);
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"),
                 QStringLiteral("Suchen in:"));
        QCoreApplication::removeTranslator(texts);
        delete texts;
    }

    void statusShowsTheProgramFolderWithoutKontakte() {
        open();
        QCOMPARE(statusFolder(), bytes(fixture_->dir.path()));  // no separator to double
    }

    void statusShowsKontakteWhenItExists() {
        fixture_->dir.mkdir("kontakte");
        open();
        QCOMPARE(statusFolder(), bytes(fixture_->dir / "kontakte"));
    }

    void runWithTransferWritesTwiceWithoutAnyDialog() {
        fixture_->dir.write("kontakte/a.kontakt", "Info@Example.COM\r\n");
        fixture_->dir.mkdir("transfer");
        const std::string target = fixture_->dir / "transfer/twexlist.txt";
        open();
        click("btsave");
        fixture_->dir.write("kontakte/b.kontakt", "x@zeta.org\r\n");
        click("btsave");
        QVERIFY(fixture_->dialogs.saveRequests.empty());
        QVERIFY(fixture_->dialogs.messages.empty());
        QCOMPARE(slurp(target), std::string("*@example.com\r\n*@zeta.org\r\n"));
        QCOMPARE(result(), QStringLiteral("*@example.com\n*@zeta.org\n"));
        QCOMPARE(currentPage(), find<QWidget>("TabSheet2"));
    }

    void threeListsAreLoggedInEnumerationOrder() {
        for (const char* name : {"c.kontakt", "a.kontakt", "b.kontakt"}) {
            fixture_->dir.write(std::string("kontakte/") + name, "x@y.de");
        }
        fixture_->dir.mkdir("kontakte/old.kontakt");
        fixture_->dir.mkdir("transfer");
        open();
        click("btsave");
        QStringList expected = listsInDirectoryOrder(fixture_->dir / "kontakte");
        QCOMPARE(expected.size(), 3);
        expected << QString()
                 << QStringLiteral("Datei %1 erstellt")
                        .arg(bytes(fixture_->dir / "transfer/twexlist.txt"))
                 << QString() << QStringLiteral("1 Eintrag aus 3 Kontaktlisten, 0 Befunde");
        QCOMPARE(log(), expected.join(u'\n'));
    }

    // The program folder as contact folder: one separator in the log, the boxes and the editor.
    void programFolderAsContactFolderGivesPathsWithOneSeparator() {
        fixture_->dir.write("a.kontakt", "x@y.de");
        fixture_->dir.mkdir("transfer");
        open();
        QCOMPARE(statusFolder(), bytes(fixture_->dir.path()));
        click("btsave");
        const QString list = bytes(fixture_->dir.path() + "/a.kontakt");
        QVERIFY(log().startsWith(list + u'\n'));
        click("btedit");
        QCOMPARE(openEditor()->currentFile(), list.toStdString());
    }

    void saveDialogRemembersPathAndFilter() {
        fixture_->dir.write("a.kontakt", "x@y.de");
        const std::string first = fixture_->dir / "erste.txt";
        fixture_->dialogs.saveAnswers = {ui::FileChoice{bytes(first), 1}, std::nullopt};
        open();
        click("btsave");
        QCOMPARE(slurp(first), std::string("*@y.de\r\n"));

        const QString logAfterRun = log();
        const QString resultAfterRun = result();
        find<QTabWidget>("control")->setCurrentIndex(0);
        click("btsave");  // cancelled: nothing changes
        QCOMPARE(log(), logAfterRun);
        QCOMPARE(result(), resultAfterRun);
        QCOMPARE(currentPage(), find<QWidget>("TabSheet1"));

        QCOMPARE(fixture_->dialogs.saveRequests.size(), std::size_t{2});
        const ui::FileDialogRequest& opening = fixture_->dialogs.saveRequests[0];
        QCOMPARE(opening.title, QStringLiteral("Whitelist speichern"));
        QCOMPARE(opening.nameFilters, QStringList({QStringLiteral("Textdateien (*.txt)"),
                                                   QStringLiteral("Alle Dateien (*)")}));
        QCOMPARE(opening.filterIndex, 0);
        QCOMPARE(opening.fileName, QStringLiteral("twexlist.txt"));
        QCOMPARE(opening.initialFolder, bytes(fixture_->dir.path()));
        QCOMPARE(fixture_->dialogs.saveRequests[1].fileName, bytes(first));
        QCOMPARE(fixture_->dialogs.saveRequests[1].filterIndex, 1);
    }

    void cancelBeforeAnyRunLeavesTheStartTexts() {
        fixture_->dialogs.saveAnswers = {std::nullopt};
        open();
        click("btsave");
        QCOMPARE(result(), QStringLiteral("Klicken Sie auf Whitelist erstellen!"));
        QCOMPARE(currentPage(), find<QWidget>("TabSheet1"));
    }

    void unreadableListStopsTheRunWithTheErrorBox() {
        fixture_->dir.mkdir("transfer");
        for (const char* name : {"a.kontakt", "b.kontakt", "c.kontakt"}) {
            fixture_->dir.write(std::string("kontakte/") + name, std::string("x@") + name);
        }
        const std::string folder = fixture_->dir / "kontakte";
        const std::string locked = folder + "/b.kontakt";
        ::chmod(locked.c_str(), 0);
        ::chmod(fixture_->dir.path().c_str(), 0755);
        open();
        {
            const testing_support::RunAsNobody nobody;
            click("btsave");
        }
        QCOMPARE(fixture_->dialogs.messages.size(), std::size_t{1});
        const ui::MessageRequest& box = fixture_->dialogs.messages.front();
        QCOMPARE(box.caption, QStringLiteral("Tarnwick - Whitelist generieren"));
        QCOMPARE(box.icon, ui::MessageIcon::Stop);
        QCOMPARE(box.text,
                 QStringLiteral("Datei %1 kann nicht geöffnet werden.").arg(bytes(locked)));

        QStringList before = listsInDirectoryOrder(folder);
        before.erase(std::find(before.begin(), before.end(), bytes(locked)), before.end());
        QCOMPARE(log(), before.join(u'\n'));
        QCOMPARE(slurp(fixture_->dir / "transfer/twexlist.txt"), std::string("<missing>"));
    }

    // The guard as a question: an existing whitelist of four entries would keep one.
    void guardAsksBeforeTheWhitelistLosesTooMuch_data() {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("lists");
        QTest::newRow("Nein keeps the file byte for byte") << false << QStringLiteral("x@a.de\n");
        QTest::newRow("Ja replaces it") << true << QStringLiteral("x@a.de\n");
        QTest::newRow("an empty folder asks too") << false << QString();
    }

    void guardAsksBeforeTheWhitelistLosesTooMuch() {
        QFETCH(bool, answer);
        QFETCH(QString, lists);
        const std::string folder = fixture_->dir.mkdir("kontakte");
        if (!lists.isEmpty()) {
            fixture_->dir.write("kontakte/a.kontakt", lists.toStdString());
        }
        fixture_->dir.mkdir("transfer");
        const std::string old = "*@a.de\r\n*@b.de\r\n*@c.de\r\n*@d.de";  // no final break
        const std::string target = fixture_->dir.write("transfer/twexlist.txt", old);
        fixture_->dialogs.yesNoAnswers = {answer};
        QString logWhileAsking;
        QWidget* pageWhileAsking = nullptr;
        fixture_->dialogs.whileAsking = [&] {
            logWhileAsking = log();
            pageWhileAsking = currentPage();
        };
        open();
        find<QTabWidget>("control")->setCurrentIndex(1);
        click("btsave");
        QCOMPARE(fixture_->dialogs.questions.size(), std::size_t{1});
        // The lists read, or that there were none, stand beside the question.
        QCOMPARE(pageWhileAsking, find<QWidget>("TabSheet1"));
        QCOMPARE(logWhileAsking,
                 lists.isEmpty() ? QStringLiteral("Keine Kontaktlisten (*.kontakt) in %1 gefunden")
                                       .arg(bytes(folder))
                                 : bytes(folder + "/a.kontakt"));
        const ui::MessageRequest& question = fixture_->dialogs.questions.front();
        QCOMPARE(question.caption, QStringLiteral("Tarnwick - Whitelist generieren"));
        QVERIFY(question.noIsDefault);
        // The CLI's reason, in the window's own sentence.
        const QString reason =
            lists.isEmpty() ? QStringLiteral(
                                  "sie wäre leer statt 4 Einträge (eine leere Whitelist ersetzt "
                                  "nie eine volle)")
                            : QStringLiteral(
                                  "sie hätte 1 statt 4 Einträge, 3 Einträge fielen weg (erlaubt: "
                                  "höchstens 50 %)");
        QCOMPARE(question.text, QStringLiteral("Whitelist %1 würde nicht ersetzt: %2. Trotzdem "
                                               "speichern?")
                                    .arg(bytes(target), reason));
        // "Details…" lists what would go, in the file's order.
        QCOMPARE(question.details,
                 lists.isEmpty()
                     ? QStringLiteral("Diese Einträge fielen weg:\n*@a.de\n*@b.de\n*@c.de\n*@d.de")
                     : QStringLiteral("Diese Einträge fielen weg:\n*@b.de\n*@c.de\n*@d.de"));
        if (answer) {
            QCOMPARE(slurp(target), std::string("*@a.de\r\n"));
            QCOMPARE(currentPage(), find<QWidget>("TabSheet2"));
            return;
        }
        QCOMPARE(slurp(target), old);
        QVERIFY(log().split(u'\n').contains(
            QStringLiteral("Datei %1 nicht ersetzt: die bisherige Whitelist bleibt")
                .arg(bytes(target))));
        QCOMPARE(currentPage(), find<QWidget>("TabSheet1"));
        QCOMPARE(result(), QStringLiteral("Datei %1 nicht ersetzt: die bisherige Whitelist bleibt")
                               .arg(bytes(target)));
    }

    // An old whitelist of NUL bytes (what a crash may leave) is not empty: the guard asks, and
    // says why, whatever the new one holds.
    void guardAsksBeforeAnUnreadableWhitelistIsReplaced() {
        fixture_->dir.mkdir("kontakte");
        fixture_->dir.write("kontakte/a.kontakt", "x@a.de\n");
        fixture_->dir.mkdir("transfer");
        const std::string old(64, '\0');
        const std::string target = fixture_->dir.write("transfer/twexlist.txt", old);
        fixture_->dialogs.yesNoAnswers = {false};
        open();
        click("btsave");
        QCOMPARE(fixture_->dialogs.questions.size(), std::size_t{1});
        QCOMPARE(fixture_->dialogs.questions.front().text,
                 QStringLiteral("Whitelist %1 würde nicht ersetzt: sie enthält NUL-Bytes und kann "
                                "nicht gelesen werden, so dass sich nicht sagen lässt, was "
                                "wegfiele. Trotzdem speichern?")
                     .arg(bytes(target)));
        QCOMPARE(slurp(target), old);
    }

    void missingContactFolderIsAnErrorAndWritesNothing() {
        const std::string chosen = fixture_->dir.mkdir("anders");
        fixture_->dialogs.folderAnswers = {bytes(chosen)};
        fixture_->dir.mkdir("transfer");
        const std::string target = fixture_->dir.write("transfer/twexlist.txt", "*@a.de\r\n");
        open();
        click("btordner");
        std::filesystem::remove(chosen);
        click("btsave");
        QCOMPARE(fixture_->dialogs.messages.size(), std::size_t{1});
        // The cause follows, as greylist-cli names it.
        QCOMPARE(fixture_->dialogs.messages.front().text,
                 QStringLiteral("Verzeichnis %1 kann nicht gelesen werden: Datei oder Verzeichnis "
                                "nicht gefunden.")
                     .arg(bytes(chosen)));
        QCOMPARE(slurp(target), std::string("*@a.de\r\n"));
        QVERIFY(fixture_->dialogs.questions.empty());
    }

    // A line corrected in the editor window is gone from the whitelist after the next run.
    void correctedLineIsGoneAfterTheNextRun() {
        fixture_->dir.write("kontakte/a.kontakt", "x@tippfehler.de\r\ny@b.de\r\nz@c.de\r\n");
        fixture_->dir.mkdir("transfer");
        open();
        click("btsave");
        click("btedit");
        ListEditorWindow* editor = openEditor();
        auto* text = testing_support::FindChild<QPlainTextEdit>(editor, "Memo");
        text->setPlainText(QStringLiteral("x@korrigiert.de\ny@b.de\nz@c.de\n"));
        QTest::mouseClick(testing_support::FindChild<QToolButton>(editor, "btsave"),
                          Qt::LeftButton);
        click("btsave");
        QCOMPARE(slurp(fixture_->dir / "transfer/twexlist.txt"),
                 std::string("*@b.de\r\n*@c.de\r\n*@korrigiert.de\r\n"));
    }

    void unchangedRunKeepsTheFile() {
        fixture_->dir.write("kontakte/a.kontakt", "x@a.de\r\n");
        fixture_->dir.mkdir("transfer");
        const std::string target = fixture_->dir / "transfer/twexlist.txt";
        open();
        click("btsave");
        struct stat before {};
        ::stat(target.c_str(), &before);
        click("btsave");
        struct stat after {};
        ::stat(target.c_str(), &after);
        QCOMPARE(after.st_ino, before.st_ino);
        QVERIFY(
            log().contains(QStringLiteral("\n\nDatei %1 ist unverändert\n").arg(bytes(target))));
        QCOMPARE(result(), QStringLiteral("*@a.de\n"));
    }

    // Another local user may write where the whitelist goes: nothing they plant there chooses
    // what a run writes or puts back, and what they planted stays and is named in the log.
    void aRunWritesNothingAnotherUserPlanted_data() {
        QTest::addColumn<bool>("folderLink");
        QTest::newRow("a secret renamed to a backup's name beside the whitelist") << false;
        QTest::newRow("transfer, a link planted into the program folder") << true;
    }
    void aRunWritesNothingAnotherUserPlanted() {
        if (::geteuid() != 0) {
            QSKIP("acting as another local user needs root");
        }
        QFETCH(bool, folderLink);
        fixture_->dir.write("kontakte/a.kontakt", "x@a.de\r\n");
        const std::string secret = fixture_->dir.write("protected/twexlist.txt", "root:secret\n");
        ::chmod(secret.c_str(), 0600);
        std::string target = fixture_->dir / "transfer/twexlist.txt";
        std::string planted = fixture_->dir / "transfer/.twexlist.txt.bak0123456789abcdef";
        if (folderLink) {
            ::chmod(fixture_->dir.path().c_str(), 0777);
            const testing_support::RunAsNobody nobody;
            std::filesystem::create_directory_symlink(fixture_->dir / "protected",
                                                      fixture_->dir / "transfer");
        } else {
            fixture_->dir.write("transfer/twexlist.txt", "*@a.de\r\n");
            ::chmod(target.c_str(), 0644);
            ::chmod((fixture_->dir / "transfer").c_str(), 0777);
            ::chmod(fixture_->dir.path().c_str(), 0755);
            std::filesystem::rename(secret, fixture_->dir / "transfer/secret.txt");
            const testing_support::RunAsNobody nobody;
            std::filesystem::rename(fixture_->dir / "transfer/secret.txt", planted);
        }
        open();
        click("btsave");
        if (folderLink) {
            QCOMPARE(fixture_->dialogs.messages.size(), std::size_t{1});
            QCOMPARE(fixture_->dialogs.messages.front().text,
                     QStringLiteral("Datei %1 kann nicht erstellt werden.").arg(bytes(target)));
            fixture_->dialogs.messages.clear();
            QCOMPARE(slurp(secret), std::string("root:secret\n"));
            QCOMPARE(std::filesystem::status(secret).permissions(),
                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
            return;
        }
        QCOMPARE(slurp(target), std::string("*@a.de\r\n"));
        struct stat info {};
        ::stat(target.c_str(), &info);
        QCOMPARE(info.st_mode & 07777, 0644u);
        QCOMPARE(slurp(planted), std::string("root:secret\n"));
        QVERIFY2(log().contains(
                     QStringLiteral("%1 ist keine Sicherung dieses Programms").arg(bytes(planted))),
                 qPrintable(log()));
    }

    void mixedEncodingsShowEachLineRight() {
        fixture_->dir.write("kontakte/a.kontakt", "x@b\xC3\xBCrotechnik-k\xC3\xB6ln.de\r\n");
        fixture_->dir.write("kontakte/b.kontakt", "y@b\xFCrotechnik-k\xF6ln.de\r\nz@a.de\r\n");
        fixture_->dir.mkdir("transfer");
        open();
        click("btsave");
        const QStringList shown = result().split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.count(QStringLiteral("*@bürotechnik-köln.de")), 2);
        const std::string written = slurp(fixture_->dir / "transfer/twexlist.txt");
        QVERIFY(written.find("b\xC3\xBCrotechnik") != std::string::npos);
        QVERIFY(written.find("b\xFCrotechnik") != std::string::npos);
    }

    void findingsFollowTheLogAndOpenTheEditorAtTheirLine() {
        const std::string list = fixture_->dir.write("kontakte/a.kontakt",
                                                     "x@a.de\r\n*@\r\nkeine Adresse\r\ny@b.de\r\n");
        fixture_->dir.mkdir("transfer");
        open();
        window_->show();
        click("btsave");
        const QStringList lines = log().split(u'\n');
        // Relative to the contact folder: a long path would wrap each finding over lines.
        const QString noEntry = QStringLiteral("a.kontakt:3: Die Zeile ergibt keinen Eintrag");
        const int at = static_cast<int>(lines.indexOf(
            QRegularExpression(QRegularExpression::escape(noEntry) + QStringLiteral(".*"))));
        QVERIFY(at > 0);
        QVERIFY(lines[at - 1].startsWith(QStringLiteral("a.kontakt:2: ")));
        QVERIFY(lines.contains(bytes(list)));  // the log names the list in full
        QCOMPARE(lines.back(), QStringLiteral("3 Einträge aus 1 Kontaktliste, 2 Befunde"));
        // The run ends on the page "Whitelist"; the status bar says the log holds findings.
        QCOMPARE(currentPage(), find<QWidget>("TabSheet2"));
        QCOMPARE(find<QLabel>("Befunde")->text(), QStringLiteral("2 Befunde im Protokoll"));

        QCOMPARE(openFindingOnLogLine(at), 2);
    }

    // A list whose name holds a line break, a paragraph separator and a direction override is
    // named in the log as greylist-cli names it, on one line: the findings after it still open
    // their own line, and nothing turns the log around.
    void controlsInANameNeitherBreakNorTurnTheLog() {
        const std::string odd = "a\n\xE2\x80\xA9\xE2\x80\xAEtxt.exe.kontakt";
        fixture_->dir.write("kontakte/" + odd, "keine Adresse\r\n");
        fixture_->dir.write("kontakte/b.kontakt", "x@b.de\r\nauch keine\r\n");
        fixture_->dir.mkdir("transfer");
        open();
        window_->show();
        click("btsave");
        const QString shown = QStringLiteral("a\\n\\u2029\\u202etxt.exe.kontakt");
        const QStringList lines = log().split(u'\n');
        QVERIFY2(lines.contains(bytes(fixture_->dir / "kontakte/") + shown), qPrintable(log()));
        QVERIFY(lines.contains(shown + QStringLiteral(":1: Die Zeile ergibt keinen Eintrag: sie "
                                                      "enthält kein @ und ist kein Kommentar (; "
                                                      "oder #).")));
        for (const QChar c : log()) {
            QVERIFY(c != QChar::ParagraphSeparator && c.unicode() != 0x202E);
        }
        const int at = static_cast<int>(
            lines.indexOf(QRegularExpression(QStringLiteral("b\\.kontakt:2: .*"))));
        QVERIFY(at > 0);
        QCOMPARE(openFindingOnLogLine(at, QStringLiteral("b.kontakt")), 1);
    }

    // Only a finding's own line opens it: not the empty line before the first finding, nor the
    // summary after the last.
    void theLinesAroundTheFindingsOpenNothing() {
        fixture_->dir.write("kontakte/a.kontakt", "x@a.de\r\n*@\r\nkeine Adresse\r\n");
        fixture_->dir.mkdir("transfer");
        open();
        window_->show();
        click("btsave");
        const QStringList lines = log().split(u'\n');
        const int first = static_cast<int>(
            lines.indexOf(QRegularExpression(QStringLiteral("^a\\.kontakt:2: .*"))));
        QVERIFY(first > 0);
        QCOMPARE(lines[first - 1], QString());
        QVERIFY(lines[first + 1].startsWith(QStringLiteral("a.kontakt:3: ")));
        QCOMPARE(first + 2, static_cast<int>(lines.size()) - 1);  // the summary
        doubleClickLogLine(first - 1);
        doubleClickLogLine(first + 2);
        QCOMPARE(visibleEditors(), 0);
        QCOMPARE(openFindingOnLogLine(first + 1), 2);
    }

    // The log was shown before the question; a double-click on a finding after it still opens
    // that finding's line.
    void aFindingAfterTheQuestionOpensItsLine() {
        fixture_->dir.write("kontakte/a.kontakt", "x@a.de\r\nkeine Adresse\r\n");
        fixture_->dir.mkdir("transfer");
        fixture_->dir.write("transfer/twexlist.txt", "*@a.de\r\n*@b.de\r\n*@c.de\r\n");
        fixture_->dialogs.yesNoAnswers = {false};
        open();
        window_->show();
        click("btsave");
        QCOMPARE(fixture_->dialogs.questions.size(), std::size_t{1});
        const int at = static_cast<int>(
            log().split(u'\n').indexOf(QRegularExpression(QStringLiteral("a\\.kontakt:2: .*"))));
        QVERIFY(at > 0);
        QCOMPARE(openFindingOnLogLine(at), 1);
    }

    // The rules about shared providers and public suffixes reach the window's log like every
    // other finding, in list and line order, those found only after the last list at the end;
    // they speak of the twexlist.txt the window writes.
    void providerAndSuffixFindingsAreShownAndOpenTheirLine() {
        fixture_->dir.write("kontakte/a.kontakt",
                            "info@gmail.com\r\n*@co.uk\r\n*@github.io\r\n*@yahoo.de\r\n");
        fixture_->dir.mkdir("transfer");
        open();
        window_->show();
        click("btsave");
        QStringList lines = log().split(u'\n');
        const QString path = QStringLiteral("a.kontakt");  // relative to the contact folder
        const QString suffix = QStringLiteral(
            ", unter der jeder Domains anmelden kann: twexlist.txt nimmt so jeden Absender "
            "darunter aus, die Formate postfix, exim und rspamd lassen den Eintrag weg.");
        const QStringList expected = {
            path + QStringLiteral(":2: »*@co.uk« nennt die öffentliche Endung co.uk") + suffix,
            path + QStringLiteral(":3: »*@github.io« nennt die öffentliche Endung github.io") +
                suffix,
            path + QStringLiteral(":4: »*@yahoo.de« nimmt in twexlist.txt jeden Absender des "
                                  "Mail-Anbieters yahoo.de aus, den jeder nutzen kann; die Formate "
                                  "postfix, exim und rspamd nur die gelisteten Adressen."),
            path + QStringLiteral(":4: »*@yahoo.de« nennt den Mail-Anbieter yahoo.de, doch keine "
                                  "Kontaktliste nennt dort eine gültige Adresse: die Formate "
                                  "postfix, exim und rspamd lassen den Eintrag weg."),
            path + QStringLiteral(":1: »info@gmail.com« ist eine Adresse beim Mail-Anbieter "
                                  "gmail.com, den jeder nutzen kann: twexlist.txt lässt "
                                  "»*@gmail.com« deshalb weg, statt jeden Absender dort "
                                  "auszunehmen. Eine eigene Zeile »*@gmail.com« nimmt den ganzen "
                                  "Anbieter aus."),
            QStringLiteral("3 Einträge aus 1 Kontaktliste, 5 Befunde")};
        QCOMPARE(lines.mid(lines.size() - expected.size()), expected);
        QCOMPARE(openFindingOnLogLine(static_cast<int>(lines.size() - 2)), 0);  // 0-based
        QVERIFY(!result().contains(QStringLiteral("gmail")));
    }

    // Finding numbers count lines as editors do; the editor's box breaks at a lone CR too.
    void aFindingAfterALoneCrOpensItsOwnLine() {
        fixture_->dir.write("kontakte/a.kontakt", "x@a.de\nb\rc@d.de\nkeine Adresse\n");
        fixture_->dir.mkdir("transfer");
        open();
        window_->show();
        click("btsave");
        const QStringList lines = log().split(u'\n');
        const int at = static_cast<int>(
            lines.indexOf(QRegularExpression(QStringLiteral(".*:3: Die Zeile.*"))));
        QVERIFY(at > 0);
        QCOMPARE(openFindingOnLogLine(at), 3);
    }

    void aJunkListShowsTheFirstTenThousandFindingsAndCountsAll() {
        std::string junk;
        for (int i = 0; i < 10003; ++i) {
            junk += "kein Eintrag\r\n";
        }
        fixture_->dir.write("kontakte/a.kontakt", junk);
        fixture_->dir.mkdir("transfer");
        open();
        click("btsave");
        const QStringList lines = log().split(u'\n');
        QCOMPARE(lines.back(), QStringLiteral("0 Einträge aus 1 Kontaktliste, 10003 Befunde"));
        QCOMPARE(lines[lines.size() - 2],
                 QStringLiteral("… und 3 weitere Befunde (alle zeigt greylist-cli lint)"));
        QVERIFY(lines[lines.size() - 3].contains(QStringLiteral(":10000: ")));
    }

    // The second run's log holds that run only, and its status shows its own findings.
    void secondRunStartsAFreshLog() {
        const std::string list = fixture_->dir.write("kontakte/a.kontakt", "x@a.de\r\nkaputt\r\n");
        fixture_->dir.mkdir("transfer");
        open();
        click("btsave");
        QCOMPARE(find<QLabel>("Befunde")->text(), QStringLiteral("1 Befund im Protokoll"));
        fixture_->dir.write("kontakte/a.kontakt", "x@a.de\r\ny@b.de\r\n");
        click("btsave");
        const QString target = bytes(fixture_->dir / "transfer/twexlist.txt");
        QCOMPARE(log(), QStringList({bytes(list), QString(),
                                     QStringLiteral("Datei %1 erstellt").arg(target), QString(),
                                     QStringLiteral("2 Einträge aus 1 Kontaktliste, 0 Befunde")})
                            .join(u'\n'));
        QCOMPARE(find<QLabel>("Befunde")->text(), QString());
    }

    void aFolderWithoutListsSaysSo() {
        const std::string folder = fixture_->dir.mkdir("kontakte");
        fixture_->dir.write("kontakte/liste.txt", "x@a.de\r\n");
        fixture_->dir.mkdir("transfer");
        open();
        click("btsave");
        QCOMPARE(
            log().split(u'\n').front(),
            QStringLiteral("Keine Kontaktlisten (*.kontakt) in %1 gefunden").arg(bytes(folder)));
    }

    // The run reads the lists from disk; text typed in an editor and not saved is named.
    void unsavedEditorTextIsNamedInTheLog() {
        const std::string list = fixture_->dir.write("kontakte/a.kontakt", "x@a.de\r\n");
        fixture_->dir.mkdir("transfer");
        open();
        click("btedit");
        ListEditorWindow* editor = openEditor();
        testing_support::FindChild<QPlainTextEdit>(editor, "Memo")
            ->setPlainText(QStringLiteral("x@neu.de\n"));
        QVERIFY(editor->isModified());
        click("btsave");
        QCOMPARE(log().split(u'\n').front(),
                 QStringLiteral("Ungespeicherte Änderungen in %1 sind nicht enthalten")
                     .arg(bytes(list)));
        QCOMPARE(slurp(fixture_->dir / "transfer/twexlist.txt"), std::string("*@a.de\r\n"));
        QVERIFY(editor->isModified());  // the edit stays in the editor
    }

    // The run button answers again, to the mouse and the keyboard, after the loss question was
    // answered by key in Qt's own message box: the key's press closes the box, its release
    // reaches the main window, which has the activation back (no window manager gives it back
    // offscreen, as on a bare X server).
    void runButtonAnswersAfterTheRealQuestion_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << static_cast<int>(Qt::Key_Return);
        QTest::newRow("Escape") << static_cast<int>(Qt::Key_Escape);
    }

    void runButtonAnswersAfterTheRealQuestion() {
        QFETCH(int, key);
        fixture_->dir.write("kontakte/a.kontakt", "x@a.de\r\n");
        fixture_->dir.mkdir("transfer");
        const std::string old = "*@a.de\r\n*@b.de\r\n*@c.de\r\n*@d.de\r\n";
        const std::string target = fixture_->dir.write("transfer/twexlist.txt", old);
        ui::QtDialogBackend realDialogs;
        MainWindow window(programFolder(), realDialogs, fixture_->launcher);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        int questions = 0;
        bool captionFits = true;
        QTimer answerer;
        answerer.setInterval(20);
        connect(&answerer, &QTimer::timeout, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                ++questions;
                // Wide enough for its caption, which a title bar would cut otherwise.
                QFont bold = box->font();
                bold.setBold(true);
                captionFits = captionFits &&
                              box->width() > QFontMetrics(bold).horizontalAdvance(box->windowTitle());
                QTest::keyPress(box, static_cast<Qt::Key>(key));
            }
        });
        answerer.start();
        auto* run = testing_support::FindChild<QPushButton>(&window, "btsave");
        for (int click = 1; click <= 2; ++click) {
            QTest::mouseClick(run, Qt::LeftButton);
            QCOMPARE(questions, click);
            QCOMPARE(QApplication::activeWindow(), &window);
            QCOMPARE(QApplication::focusWidget(), run);
            QTest::keyRelease(run, static_cast<Qt::Key>(key));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(questions, 3);
        QVERIFY(captionFits);
        QCOMPARE(slurp(target), old);
    }

    // The button is disabled while its run goes; the window's focus comes back to it after,
    // active or not, so that Space starts the next run.
    void theRunButtonKeepsTheFocusThroughARun() {
        fixture_->dir.write("kontakte/a.kontakt", "x@a.de\r\n");
        fixture_->dir.mkdir("transfer");
        open();
        QVERIFY(QApplication::activeWindow() != window_.get());
        click("btsave");
        QCOMPARE(window_->focusWidget(), find<QPushButton>("btsave"));
    }

    void endAfterRunEndsAtOnceWhenNoRunIsGoing() {
        open();
        bool ended = false;
        window_->endAfterRun([&ended] { ended = true; });
        QVERIFY(ended);
    }

    // A reader holds a shared lock on the whitelist: the run waits, the window goes on
    // painting, says that it waits and offers to cancel; cancelling (the button, or an ending
    // signal through endAfterRun) ends the run with nothing written.
    void aRunWaitingForALockKeepsTheWindowAlive_data() {
        QTest::addColumn<bool>("bySignal");
        QTest::newRow("Abbrechen") << false;
        QTest::newRow("ending signal") << true;
    }

    void aRunWaitingForALockKeepsTheWindowAlive() {
        QFETCH(bool, bySignal);
        fixture_->dir.write("kontakte/a.kontakt", "x@a.de\r\ny@b.de\r\nz@c.de\r\n");
        fixture_->dir.mkdir("transfer");
        const std::string old = "*@a.de\r\n*@b.de\r\n";
        const std::string target = fixture_->dir.write("transfer/twexlist.txt", old);
        // Held through an open file of its own, as another program's is: flock locks belong to
        // the open file.
        core::FileDescriptor holder(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
        QCOMPARE(::flock(holder.get(), LOCK_SH), 0);

        open();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        auto* cancel = find<QPushButton>("btabbrechen");
        QVERIFY(!cancel->isVisible());
        QWidget* viewport = find<QPlainTextEdit>("Protokoll")->viewport();
        PaintCounter paints;
        viewport->installEventFilter(&paints);

        const QString waiting = QStringLiteral("Datei %1 ist gesperrt; warte …").arg(bytes(target));
        QElapsedTimer clock;
        qint64 waitShownAfter = -1;
        int paintsWhenShown = 0;
        bool ended = false;
        bool runButtonDisabled = false;
        QTimer watcher;
        watcher.setInterval(20);
        connect(&watcher, &QTimer::timeout, [&] {
            if (waitShownAfter < 0 && log().contains(waiting) && cancel->isVisible()) {
                waitShownAfter = clock.elapsed();
                runButtonDisabled = !find<QPushButton>("btsave")->isEnabled();
                paintsWhenShown = paints.count;
                viewport->update();
            } else if (waitShownAfter >= 0 && paints.count > paintsWhenShown) {
                watcher.stop();
                if (bySignal) {
                    window_->endAfterRun([&ended] { ended = true; });
                    QVERIFY(!ended);  // not before the run has ended
                } else {
                    QTest::mouseClick(cancel, Qt::LeftButton);
                }
            } else if (clock.elapsed() > 20000) {
                holder.close();  // lets the run go on rather than wait for its limit
            }
        });
        watcher.start();
        clock.start();
        click("btsave");

        QVERIFY(waitShownAfter >= 0);
        QVERIFY2(waitShownAfter < 2000, qPrintable(QString::number(waitShownAfter)));
        QVERIFY(runButtonDisabled);
        QVERIFY(find<QPushButton>("btsave")->isEnabled());
        QVERIFY(!cancel->isVisible());
        QCOMPARE(slurp(target), old);
        QVERIFY(fixture_->dialogs.messages.empty());
        QCOMPARE(
            log().split(u'\n').back(),
            QStringLiteral("Warten auf die gesperrte Datei %1 abgebrochen").arg(bytes(target)));
        QCOMPARE(currentPage(), find<QWidget>("TabSheet1"));
        if (bySignal) {
            QTRY_VERIFY(ended);
        }
    }

    // Another program holds a shared lock on the list while the editor saves it: the main
    // window's log says so beside "Abbrechen", the window goes on answering, and "Abbrechen" ends
    // the wait with the list and the edited text as they were.
    void anEditorSaveWaitingForALockCanBeCancelled() {
        const std::string old = "x@a.de\r\n";
        const std::string list = fixture_->dir.write("kontakte/a.kontakt", old);
        open();
        window_->show();
        click("btedit");
        ListEditorWindow* editor = openEditor();
        testing_support::FindChild<QPlainTextEdit>(editor, "Memo")
            ->setPlainText(QStringLiteral("x@neu.de\n"));
        const HelperProcess holder({"flock", "--shared", list, "sleep", "60"},
                                   fixture_->dir / "flock.out");
        QVERIFY(holder.started());
        const core::FileDescriptor probe(::open(list.c_str(), O_RDWR | O_CLOEXEC));
        const auto heldByHolder = [&probe] {
            if (::flock(probe.get(), LOCK_EX | LOCK_NB) != 0) {
                return true;
            }
            ::flock(probe.get(), LOCK_UN);
            return false;
        };
        QTRY_VERIFY(heldByHolder());

        auto* cancel = find<QPushButton>("btabbrechen");
        const QString waiting = QStringLiteral("Datei %1 ist gesperrt; warte …").arg(bytes(list));
        bool runButtonDisabled = false;
        bool editorHeld = false;
        QElapsedTimer clock;
        QTimer watcher;
        watcher.setInterval(20);
        connect(&watcher, &QTimer::timeout, [&] {
            if (log().contains(waiting) && cancel->isVisible()) {
                watcher.stop();
                runButtonDisabled = !find<QPushButton>("btsave")->isEnabled();
                editorHeld = !testing_support::FindChild<QPlainTextEdit>(editor, "Memo")
                                  ->isEnabled();
                QVERIFY(!editor->close());  // not while its save goes
                QTest::mouseClick(cancel, Qt::LeftButton);
            } else if (clock.elapsed() > 20000) {
                watcher.stop();
                cancel->click();  // the wait was not told: end it rather than wait for its limit
            }
        });
        watcher.start();
        clock.start();
        QTest::mouseClick(testing_support::FindChild<QToolButton>(editor, "btsave"),
                          Qt::LeftButton);

        QVERIFY(log().contains(waiting));
        QVERIFY(runButtonDisabled);
        QVERIFY(editorHeld);
        QCOMPARE(slurp(list), old);
        QVERIFY(editor->isModified());
        QVERIFY(testing_support::FindChild<QPlainTextEdit>(editor, "Memo")->isEnabled());
        QVERIFY(find<QPushButton>("btsave")->isEnabled());
        QVERIFY(!cancel->isVisible());
        QCOMPARE(fixture_->dialogs.messages.size(), std::size_t{1});
        QCOMPARE(fixture_->dialogs.messages.front().text,
                 QStringLiteral("Warten auf die gesperrte Datei %1 abgebrochen.").arg(bytes(list)));
    }

    void folderChoiceConfirmedShowsTheFolder() {
        const std::string chosen = fixture_->dir.mkdir("anders");
        fixture_->dialogs.folderAnswers = {bytes(chosen) + u'/'};
        open();
        click("btordner");
        QCOMPARE(fixture_->dialogs.folderPreselections.front(), bytes(fixture_->dir.path()));
        QCOMPARE(statusFolder(), bytes(chosen));
        QCOMPARE(window_->contactFolder(), chosen);
    }

    void deletedFolderAndCancelEmptiesTheFolder() {
        const std::string chosen = fixture_->dir.mkdir("weg");
        fixture_->dialogs.folderAnswers = {bytes(chosen), std::nullopt};
        open();
        click("btordner");
        std::filesystem::remove(chosen);
        click("btordner");
        QCOMPARE(fixture_->dialogs.folderPreselections.back(), QString());
        QCOMPARE(window_->contactFolder(), std::string());
        QCOMPARE(statusFolder(), QString());
        click("btOrdnerzeigen");
        QVERIFY(fixture_->launcher.opened.empty());
    }

    void showFolderOpensTheContactFolder() {
        fixture_->dir.mkdir("kontakte");
        open();
        click("btOrdnerzeigen");
        QVERIFY(fixture_->launcher.opened == std::vector<std::string>{fixture_->dir / "kontakte"});
        QVERIFY(fixture_->dialogs.messages.empty());
    }

    void activateStartsTheCompanionWithItsArgument() {
        open();
        click("btcopy");
        const std::vector<std::vector<std::string>> expected = {
            {programFolder() + "brendock.exe", "Tarnwick"}};
        QVERIFY(fixture_->launcher.started == expected);
        QVERIFY(fixture_->dialogs.messages.empty());
    }

    // A failure says what is missing, where it is known.
    void desktopFailuresNameWhatIsMissing_data() {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QStringList>("onPath");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("Aktivieren, no companion")
            << QByteArray("btcopy") << QStringList()
            << QStringLiteral("Das Programm %1 fehlt oder ist nicht ausführbar.");
        QTest::newRow("Aktivieren, companion there but failing")
            << QByteArray("btcopy") << QStringList{QStringLiteral("companion")}
            << QStringLiteral("Das Programm %1 kann nicht gestartet werden.");
        QTest::newRow("Ordner anzeigen, no xdg-open")
            << QByteArray("btOrdnerzeigen") << QStringList()
            << QStringLiteral("%1 kann nicht geöffnet werden: xdg-open fehlt (Paket xdg-utils).");
        QTest::newRow("Ordner anzeigen, xdg-open there but failing")
            << QByteArray("btOrdnerzeigen") << QStringList{QStringLiteral("xdg-open")}
            << QStringLiteral("%1 kann nicht geöffnet werden.");
    }

    void desktopFailuresNameWhatIsMissing() {
        QFETCH(QByteArray, button);
        QFETCH(QStringList, onPath);
        QFETCH(QString, pattern);
        const std::string folder = fixture_->dir.mkdir("kontakte");
        const std::string companion = programFolder() + "brendock.exe";
        const std::string named = button == "btcopy" ? companion : folder;
        for (const QString& program : onPath) {
            fixture_->launcher.programsOnPath.push_back(
                program == QStringLiteral("companion") ? companion : program.toStdString());
        }
        fixture_->launcher.succeeds = false;
        open();
        click(button.constData());
        QCOMPARE(fixture_->dialogs.messages.size(), std::size_t{1});
        QCOMPARE(fixture_->dialogs.messages.front().text, pattern.arg(bytes(named)));
    }

    void importThroughTheWindow_data() {
        QTest::addColumn<QString>("sourceName");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("listName");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("summary");
        const QString oneLine = QStringLiteral("Gelesen als Liste: 1 Zeile übernommen, Domains mit *@ davor");
        QTest::newRow("empty line in the middle")
            << "domains.txt" << QByteArray("example.com\r\n\r\nexample.org\r\n")
            << "domains.kontakt" << QByteArray("*@example.com\r\n*@\r\n*@example.org\r\n")
            << QStringLiteral("Gelesen als Liste: 3 Zeilen übernommen, Domains mit *@ davor");
        QTest::newRow("capital extension") << "Kunden.TXT" << QByteArray("a.de") << "Kunden.kontakt"
                                           << QByteArray("*@a.de\r\n") << oneLine;
        QTest::newRow("domain as file name") << "example.com" << QByteArray("b.de\n")
                                             << "example.kontakt" << QByteArray("*@b.de\r\n")
                                             << oneLine;
        QTest::newRow("no extension") << "liste" << QByteArray("c.de\rd.de") << "liste.kontakt"
                                      << QByteArray("*@c.ded.de\r\n") << oneLine;
        QTest::newRow("empty source")
            << "leer.txt" << QByteArray() << "leer.kontakt" << QByteArray()
            << QStringLiteral("Gelesen als Liste: 0 Zeilen übernommen, Domains mit *@ davor");
        QTest::newRow("ctrl-z ends the input") << "z.txt"
                                               << QByteArray(
                                                      "a.de\n\x1a"
                                                      "b.de\n")
                                               << "z.kontakt" << QByteArray("*@a.de\r\n")
                                               << oneLine;
        QTest::newRow("contact list kept as it is")
            << "alt.kontakt" << QByteArray("# Herkunft: Karte\r\nelke@firma.example\n*@x.de\n")
            << "alt.kontakt" << QByteArray("# Herkunft: Karte\r\nelke@firma.example\r\n*@x.de\r\n")
            << QStringLiteral("Gelesen als Kontaktliste: 3 Zeilen unverändert übernommen");
    }

    void importThroughTheWindow() {
        QFETCH(QString, sourceName);
        QFETCH(QByteArray, source);
        QFETCH(QString, listName);
        QFETCH(QByteArray, list);
        QFETCH(QString, summary);
        fixture_->dir.mkdir("kontakte");
        fixture_->dir.write("kontakte/" + listName.toStdString(), "*@replaced.de\r\n");
        const std::string sourcePath =
            fixture_->dir.write("in/" + sourceName.toStdString(), source.toStdString());
        fixture_->dialogs.openAnswers = {ui::FileChoice{bytes(sourcePath), 0}};
        open();
        click("btimport");
        const std::string destination = fixture_->dir / ("kontakte/" + listName.toStdString());
        QCOMPARE(slurp(destination), list.toStdString());
        QCOMPARE(fixture_->dialogs.messages.size(), std::size_t{1});
        const ui::MessageRequest& box = fixture_->dialogs.messages.front();
        QCOMPARE(box.text,
                 QStringLiteral("Datei %1 erstellt\n%2").arg(bytes(destination), summary));
        QCOMPARE(box.caption, QStringLiteral("Tarnwick - Whitelist generieren"));
        QCOMPARE(box.icon, ui::MessageIcon::None);
        QCOMPARE(log(), QString());
        QCOMPARE(result(), QStringLiteral("Klicken Sie auf Whitelist erstellen!"));
    }

    // The address books and the mbox the CLI test imports too: read by content, each becomes a
    // contact list whose whitelist run gives its domains; the summary stands in the message box.
    void importAddressBooksThroughTheWindow_data() {
        QTest::addColumn<QString>("sourceName");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("whitelist");
        QTest::newRow("vCard") << "adressbuch.vcf"
                               << "Gelesen als vCard: 4 Adressen aus 3 Karten"
                               << "*@beispiel.de\n*@mueller-bau.example\n*@privat-post.example\n"
                                  "*@verein.example\n";
        const QString outlookSummary = QStringLiteral(
            "3 Adressen aus 3 Zeilen, 1 übersprungen: Zeile 4 „Klaus Intern“: Exchange-Pfad statt "
            "Adresse (Typ EX)");
        const QString outlookWhitelist = QStringLiteral(
            "*@bäckerei-schmidt.example\n*@gmx-beispiel.example\n*@kanzlei-weber.example\n");
        QTest::newRow("Outlook CSV in UTF-16") << "outlook_de_utf16.csv"
                                               << "Gelesen als CSV: " + outlookSummary
                                               << outlookWhitelist;
        QTest::newRow("Outlook CSV in Windows-1252") << "outlook_de_1252.csv"
                                                     << "Gelesen als CSV: " + outlookSummary
                                                     << outlookWhitelist;
        QTest::newRow("Thunderbird LDIF")
            << "thunderbird.ldif"
            << "Gelesen als LDIF: 3 Adressen aus 2 Einträgen"
            << "*@grosshandel.example\n*@kanzlei-weber.example\n*@privat-post.example\n";
        QTest::newRow("mbox of sent mail")
            << "gesendet.mbox"
            << "Gelesen als mbox: 2 Adressen aus 3 Nachrichten, 1 übersprungen: automatisch "
               "gesendet (Auto-Submitted): 1 (zuerst Nachricht 4), weggelassen: 1 Empfänger "
               "mit weniger als 2 Nachrichten"
            << "*@kanzlei-weber.example\n*@steuerberater.example\n";
    }

    void importAddressBooksThroughTheWindow() {
        QFETCH(QString, sourceName);
        QFETCH(QString, summary);
        QFETCH(QString, whitelist);
        fixture_->dir.mkdir("kontakte");
        fixture_->dir.mkdir("transfer");
        const std::string source =
            std::string(GREYLIST_ADDRESS_BOOKS) + "/" + sourceName.toStdString();
        fixture_->dialogs.openAnswers = {ui::FileChoice{bytes(source), 0}};
        open();
        click("btimport");
        const std::string list =
            fixture_->dir /
            ("kontakte/" + std::filesystem::path(source).stem().string() + ".kontakt");
        QCOMPARE(fixture_->dialogs.messages.size(), std::size_t{1});
        QCOMPARE(fixture_->dialogs.messages.front().text,
                 QStringLiteral("Datei %1 erstellt\n%2").arg(bytes(list), summary));
        click("btsave");
        QCOMPARE(result(), whitelist);
    }

    // An inbox picked as sent mail: the window asks; "Nein" writes nothing, "Ja" imports.
    void receivedMailIsImportedOnlyAfterAYes() {
        fixture_->dir.mkdir("kontakte");
        std::string inbox;
        for (const char* sender : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
            inbox += std::string("From x Mon Nov 30 16:45:00 2026\nFrom: ") + sender +
                     "@absender.example\nTo: ich@firma.example\n"
                     "Date: Mon, 30 Nov 2026 16:45:00 +0100\n\nText\n\n";
        }
        const std::string source = fixture_->dir.write("posteingang", inbox);
        const std::string list = fixture_->dir / "kontakte/posteingang.kontakt";
        fixture_->dialogs.openAnswers = {ui::FileChoice{bytes(source), 0},
                                         ui::FileChoice{bytes(source), 0}};
        fixture_->dialogs.yesNoAnswers = {false, true};
        open();
        click("btimport");
        QCOMPARE(fixture_->dialogs.questions.size(), std::size_t{1});
        QCOMPARE(fixture_->dialogs.questions.front().text,
                 QStringLiteral("%1 sieht nach empfangener statt gesendeter Post aus: 5 der 8 "
                                "Nachrichten kommen von anderen als den 3 häufigsten Absendern. "
                                "Trotzdem importieren?")
                     .arg(bytes(source)));
        QVERIFY(!std::filesystem::exists(list));
        QVERIFY(fixture_->dialogs.messages.empty());
        click("btimport");
        QCOMPARE(fixture_->dialogs.questions.size(), std::size_t{2});
        QVERIFY(std::filesystem::exists(list));
        QCOMPARE(fixture_->dialogs.messages.size(), std::size_t{1});
    }

    void addressBookWithoutAnAddressWritesNothing() {
        const std::string kept = "*@bisher.example\r\n";
        fixture_->dir.write("kontakte/ohne_adresse.kontakt", kept);
        const std::string source = std::string(GREYLIST_ADDRESS_BOOKS) + "/ohne_adresse.vcf";
        fixture_->dialogs.openAnswers = {ui::FileChoice{bytes(source), 0}};
        open();
        click("btimport");
        QCOMPARE(fixture_->dialogs.messages.size(), std::size_t{1});
        QCOMPARE(fixture_->dialogs.messages.front().text,
                 QStringLiteral("Keine Adresse in %1 gefunden: 1 Karte ohne E-Mail-Adresse.")
                     .arg(bytes(source)));
        QCOMPARE(fixture_->dialogs.messages.front().icon, ui::MessageIcon::Stop);
        QCOMPARE(slurp(fixture_->dir / "kontakte/ohne_adresse.kontakt"), kept);
    }

    // An address typed into the import dialog's name field, which the dialog puts behind its
    // folder, fetches the address book there (a web server of the test's own on 127.0.0.1);
    // a server that is down keeps the list and says why.
    void anAddressTypedIntoTheImportDialogFetchesTheBook() {
        const std::string said = fixture_->dir / "server.out";
        const HelperProcess server({"python3", "-u", "-m", "http.server", "0", "--bind",
                                    "127.0.0.1", "--directory", GREYLIST_ADDRESS_BOOKS},
                                   said);
        QVERIFY(server.started());
        // It says on which port it listens once it does.
        QTRY_VERIFY_WITH_TIMEOUT(slurp(said).find(" (http") != std::string::npos, 10000);
        const QString port = QString::fromStdString(slurp(said))
                                 .section(QStringLiteral(" port "), 1, 1)
                                 .section(u' ', 0, 0);
        const std::string kept = "*@bisher.example\r\n";
        fixture_->dir.write("kontakte/adressbuch.kontakt", kept);
        fixture_->dir.mkdir("transfer");
        const QString typed =
            bytes(fixture_->dir.path()) + QStringLiteral("/http://127.0.0.1:%1/").arg(port);
        fixture_->dialogs.openAnswers = {
            ui::FileChoice{typed + QStringLiteral("adressbuch.vcf"), 0},
            ui::FileChoice{bytes(fixture_->dir.path()) + QStringLiteral("/http://127.0.0.1:1/b/"),
                           0}};
        // The list's one entry would go: the whitelist guard asks first.
        fixture_->dialogs.yesNoAnswers = {true};
        open();
        click("btimport");
        const std::string list = fixture_->dir / "kontakte/adressbuch.kontakt";
        QCOMPARE(fixture_->dialogs.questions.size(), std::size_t{1});
        QCOMPARE(fixture_->dialogs.questions[0].text,
                 QStringLiteral("Kontaktliste %1: sie hätte 4 statt 1 Einträge, 1 Einträge fielen "
                                "weg (erlaubt: höchstens 50 %). Trotzdem speichern?")
                     .arg(bytes(list)));
        QCOMPARE(fixture_->dialogs.messages.size(), std::size_t{1});
        QCOMPARE(fixture_->dialogs.messages.back().text,
                 QStringLiteral("Datei %1 erstellt\n4 Adressen aus 3 Karten").arg(bytes(list)));
        click("btsave");
        QCOMPARE(result(), QStringLiteral("*@beispiel.de\n*@mueller-bau.example\n"
                                          "*@privat-post.example\n*@verein.example\n"));

        const std::string imported = slurp(list);
        click("btimport");
        QCOMPARE(fixture_->dialogs.messages.size(), std::size_t{2});
        QCOMPARE(fixture_->dialogs.messages.back().text,
                 QStringLiteral("Der Server von http://127.0.0.1:1/b/ ist nicht erreichbar: "
                                "Verbindung abgelehnt."));
        QCOMPARE(slurp(list), imported);
    }

    // A book behind a login: the window asks for one on 401, again after a wrong one, and
    // fetches with it; the password reaches no message, no log and no list. Cancelled, nothing
    // is written and nothing said.
    void aBookBehindALoginAsksForOneForThisFetchOnly() {
        ::unsetenv("GREYLIST_CARDDAV_PASSWORD");
        // No netrc file of the machine's user: the window asks.
        const QByteArray home = qgetenv("HOME");
        const auto restoreHome = qScopeGuard([&home] { qputenv("HOME", home); });
        qputenv("HOME", fixture_->dir.mkdir("home").c_str());
        // "anna:Fenster-geheim" in Base64, as a Basic login sends it.
        const std::string login = "Authorization: Basic YW5uYTpGZW5zdGVyLWdlaGVpbQ==";
        testing_support::FakeDavServer server([&login](const testing_support::SeenRequest& seen) {
            if (seen.head.find(login) == std::string::npos) {
                return testing_support::FakeDavServer::Answer(
                    "401 Unauthorized", "WWW-Authenticate: Basic realm=\"b\"\r\n", "");
            }
            return testing_support::FakeDavServer::Answer(
                "200 OK", "Content-Type: text/vcard\r\n",
                "BEGIN:VCARD\r\nFN:Dora\r\nEMAIL:dora@lieferant.example\r\nEND:VCARD\r\n");
        });
        const std::string book = server.url("/anna/kunden/");
        fixture_->dir.mkdir("kontakte");
        const QString typed = bytes(fixture_->dir.path() + "/" + book);
        fixture_->dialogs.openAnswers = {ui::FileChoice{typed, 0}, ui::FileChoice{typed, 0}};
        fixture_->dialogs.loginAnswers = {
            ui::LoginAnswer{QStringLiteral("anna"), QStringLiteral("falsch")},
            ui::LoginAnswer{QStringLiteral("anna"), QStringLiteral("Fenster-geheim")},
            std::nullopt};
        open();
        click("btimport");
        const std::vector<ui::LoginRequest>& asked = fixture_->dialogs.loginRequests;
        QCOMPARE(asked.size(), std::size_t{2});
        QCOMPARE(asked[0].caption, QStringLiteral("Anmeldung am Adressbuch"));
        QVERIFY2(asked[0].text.startsWith(bytes("Der Server von " + book +
                                                " verlangt eine Anmeldung (HTTP 401), aber weder "
                                                "GREYLIST_CARDDAV_PASSWORD noch eine netrc-Datei")),
                 qPrintable(asked[0].text));
        QVERIFY(asked[0].text.contains(QStringLiteral("nur für diesen Abruf")));
        QVERIFY2(
            asked[1].text.startsWith(bytes("Der Server von " + book +
                                           " lehnt die Anmeldung als »anna« ab (Zugangsdaten im "
                                           "Anmeldefenster eingegeben; HTTP 401)")),
            qPrintable(asked[1].text));
        const std::string list = fixture_->dir / "kontakte/kunden.kontakt";
        QCOMPARE(fixture_->dialogs.messages.size(), std::size_t{1});
        QVERIFY2(fixture_->dialogs.messages[0].text.startsWith(
                     QStringLiteral("Datei %1 erstellt").arg(bytes(list))),
                 qPrintable(fixture_->dialogs.messages[0].text));
        QVERIFY(slurp(list).find("dora@lieferant.example") != std::string::npos);

        const std::string written = slurp(list);
        click("btimport");  // the login is asked for anew, and cancelled
        QCOMPARE(asked.size(), std::size_t{3});
        QCOMPARE(fixture_->dialogs.messages.size(), std::size_t{1});
        QCOMPARE(slurp(list), written);
        for (const QString& seen : {log(), bytes(written), fixture_->dialogs.messages[0].text}) {
            QVERIFY(!seen.contains(QStringLiteral("geheim")));
            QVERIFY(!seen.contains(QStringLiteral("falsch")));
        }
        for (const testing_support::SeenRequest& seen : server.seen()) {
            QVERIFY(seen.path.find("geheim") == std::string::npos);
        }
    }

    // The real login dialog: the password is typed unseen, "Anmelden" gives both fields back.
    void theLoginDialogHidesThePassword() {
        ui::QtDialogBackend realDialogs;
        QTimer::singleShot(0, [] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog != nullptr);
            auto* password = testing_support::FindChild<QLineEdit>(dialog, "loginPassword");
            QCOMPARE(password->echoMode(), QLineEdit::Password);
            QTest::keyClicks(testing_support::FindChild<QLineEdit>(dialog, "loginUser"),
                             QStringLiteral("anna"));
            QTest::keyClicks(password, QStringLiteral("ge heim"));
            QTest::keyClick(password, Qt::Key_Return);
        });
        const std::optional<ui::LoginAnswer> answer =
            realDialogs.askLogin(nullptr, {QStringLiteral("Anmeldung"), QStringLiteral("Text")});
        QVERIFY(answer);
        QCOMPARE(answer->user, QStringLiteral("anna"));
        QCOMPARE(answer->password, QStringLiteral("ge heim"));
    }

    void openDialogRemembersTheLastPath() {
        const std::string source = fixture_->dir.write("a.txt", "a.de");
        fixture_->dialogs.openAnswers = {ui::FileChoice{bytes(source), 0}, std::nullopt};
        open();
        click("btimport");
        click("btimport");  // cancelled: nothing more happens
        QCOMPARE(fixture_->dialogs.messages.size(), std::size_t{1});
        QCOMPARE(fixture_->dialogs.openRequests.size(), std::size_t{2});
        const ui::FileDialogRequest& first = fixture_->dialogs.openRequests[0];
        QCOMPARE(first.title, QString());
        QCOMPARE(first.nameFilters, QStringList{QStringLiteral("Alle Dateien (*)")});
        QCOMPARE(first.fileName, QString());
        QCOMPARE(first.initialFolder, QString());
        QCOMPARE(fixture_->dialogs.openRequests[1].fileName, bytes(source));
    }

    // The error names the file it speaks of.
    void importOfAMissingSourceCreatesNoFile_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("message");
        QTest::newRow("file") << "fehlt.txt" << "Datei nicht gefunden";
        QTest::newRow("folder") << "weg/fehlt.txt" << "Ungültiger Dateiname";
    }

    void importOfAMissingSourceCreatesNoFile() {
        QFETCH(QString, source);
        QFETCH(QString, message);
        fixture_->dir.mkdir("kontakte");
        const QString path = bytes(fixture_->dir / source.toStdString());
        fixture_->dialogs.openAnswers = {ui::FileChoice{path, 0}};
        open();
        click("btimport");
        QCOMPARE(fixture_->dialogs.messages.size(), std::size_t{1});
        QCOMPARE(fixture_->dialogs.messages.front().text, path + QStringLiteral(": ") + message + u'.');
        QCOMPARE(fixture_->dialogs.messages.front().icon, ui::MessageIcon::Stop);
        QVERIFY(std::filesystem::is_empty(fixture_->dir / "kontakte"));
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
