#include <sys/stat.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "contacts/contact_folder.h"
#include "main/tfgreylist.h"
#include "support/recording_launcher.h"
#include "support/run_as_nobody.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "ui/status_panels.h"

using testing_support::slurp;

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testing_support::TempDir> dir_;
    std::unique_ptr<testing_support::ScriptedDialogs> dialogs_;
    std::unique_ptr<testing_support::RecordingLauncher> launcher_;
    std::unique_ptr<TFGreylist> window_;

    std::string programFolder() const { return dir_->path() + "/"; }

    TFGreylist& open() {
        window_ = std::make_unique<TFGreylist>(programFolder(), *dialogs_, *launcher_);
        return *window_;
    }
    template <typename Widget>
    Widget* find(const char* name) {
        auto* widget = window_->findChild<Widget*>(QString::fromLatin1(name));
        if (widget == nullptr) {
            qFatal("no control %s", name);
        }
        return widget;
    }
    void click(const char* button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
    QString log() { return find<QPlainTextEdit>("Protokoll")->toPlainText(); }
    QString result() { return find<QPlainTextEdit>("Memo1")->toPlainText(); }
    QString statusFolder() { return find<ui::StatusPanels>("Status")->panelText(1); }
    QWidget* currentPage() { return find<QTabWidget>("control")->currentWidget(); }
    static QString bytes(const std::string& path) { return QString::fromStdString(path); }

private slots:
    void init() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        dir_ = std::make_unique<testing_support::TempDir>();
        dialogs_ = std::make_unique<testing_support::ScriptedDialogs>();
        launcher_ = std::make_unique<testing_support::RecordingLauncher>();
    }

    void cleanup() {
        QVERIFY(dialogs_->unexpected.empty());
        window_.reset();
    }

    void startShowsTheWindowAsDesigned() {
        TFGreylist& window = open();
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

    void statusShowsTheProgramFolderWithoutKontakte() {
        open();
        QCOMPARE(statusFolder(), bytes(programFolder()));
        QVERIFY(statusFolder().endsWith(u'/'));
    }

    void statusShowsKontakteWhenItExists() {
        dir_->mkdir("kontakte");
        open();
        QCOMPARE(statusFolder(), bytes(*dir_ / "kontakte"));
    }

    void runWithTransferWritesTwiceWithoutAnyDialog() {
        dir_->write("kontakte/a.kontakt", "Info@Example.COM\r\n");
        dir_->mkdir("transfer");
        const std::string target = *dir_ / "transfer/twexlist.txt";
        open();
        click("btsave");
        dir_->write("kontakte/b.kontakt", "x@zeta.org\r\n");
        click("btsave");
        QVERIFY(dialogs_->saveRequests.empty());
        QVERIFY(dialogs_->messages.empty());
        QCOMPARE(slurp(target), std::string("*@example.com\r\n*@zeta.org\r\n"));
        QCOMPARE(result(), QStringLiteral("*@example.com\n*@zeta.org\n"));
        QCOMPARE(currentPage(), find<QWidget>("TabSheet2"));
    }

    void threeListsAreLoggedInEnumerationOrder() {
        for (const char* name : {"c.kontakt", "a.kontakt", "b.kontakt"}) {
            dir_->write(std::string("kontakte/") + name, "x@y.de");
        }
        dir_->mkdir("kontakte/old.kontakt");
        dir_->mkdir("transfer");
        open();
        click("btsave");
        QStringList expected;
        const std::string folder = *dir_ / "kontakte";
        for (const std::string& name : contacts::ListContactFiles(folder)) {
            expected << bytes(folder + "/" + name);
        }
        QCOMPARE(expected.size(), 3);
        expected << QString()
                 << QStringLiteral("Datei %1 erstellt").arg(bytes(*dir_ / "transfer/twexlist.txt"));
        QCOMPARE(log(), expected.join(u'\n'));
    }

    void programFolderAsContactFolderLogsADoubledSeparator() {
        dir_->write("a.kontakt", "x@y.de");
        dir_->mkdir("transfer");
        open();
        click("btsave");
        QVERIFY(log().startsWith(bytes(dir_->path() + "//a.kontakt\n")));
    }

    void saveDialogRemembersPathAndFilter() {
        dir_->write("a.kontakt", "x@y.de");
        const std::string first = *dir_ / "erste.txt";
        dialogs_->saveAnswers = {ui::FileChoice{bytes(first), 1}, std::nullopt};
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

        QCOMPARE(dialogs_->saveRequests.size(), std::size_t{2});
        const ui::FileDialogRequest& opening = dialogs_->saveRequests[0];
        QCOMPARE(opening.title, QStringLiteral("Whitelist speichern"));
        QCOMPARE(opening.nameFilters, QStringList({QStringLiteral("Textdateien (*.txt)"),
                                                   QStringLiteral("Alle Dateien (*)")}));
        QCOMPARE(opening.filterIndex, 0);
        QCOMPARE(opening.fileName, QStringLiteral("twexlist.txt"));
        QCOMPARE(opening.initialFolder, bytes(dir_->path()));
        QCOMPARE(dialogs_->saveRequests[1].fileName, bytes(first));
        QCOMPARE(dialogs_->saveRequests[1].filterIndex, 1);
    }

    void cancelBeforeAnyRunLeavesTheStartTexts() {
        dialogs_->saveAnswers = {std::nullopt};
        open();
        click("btsave");
        QCOMPARE(result(), QStringLiteral("Klicken Sie auf Whitelist erstellen!"));
        QCOMPARE(currentPage(), find<QWidget>("TabSheet1"));
    }

    void unreadableListStopsTheRunWithTheErrorBox() {
        dir_->mkdir("transfer");
        for (const char* name : {"a.kontakt", "b.kontakt", "c.kontakt"}) {
            dir_->write(std::string("kontakte/") + name, std::string("x@") + name);
        }
        const std::string folder = *dir_ / "kontakte";
        const std::string locked = folder + "/b.kontakt";
        ::chmod(locked.c_str(), 0);
        ::chmod(dir_->path().c_str(), 0755);
        open();
        {
            const testing_support::RunAsNobody nobody;
            click("btsave");
        }
        QCOMPARE(dialogs_->messages.size(), std::size_t{1});
        const ui::MessageRequest& box = dialogs_->messages.front();
        QCOMPARE(box.caption, QStringLiteral("Tarnwick - Whitelist generieren"));
        QCOMPARE(box.icon, ui::MessageIcon::Stop);
        QCOMPARE(box.text,
                 QStringLiteral("Datei %1 kann nicht geöffnet werden.").arg(bytes(locked)));

        QStringList before;
        for (const std::string& name : contacts::ListContactFiles(folder)) {
            if (name == "b.kontakt") {
                break;
            }
            before << bytes(folder + "/" + name);
        }
        QCOMPARE(log(), before.join(u'\n'));
        QCOMPARE(slurp(*dir_ / "transfer/twexlist.txt"), std::string("<missing>"));

        // The collection kept what was read before the failure.
        ::chmod(locked.c_str(), 0644);
        std::filesystem::remove(folder + "/a.kontakt");
        std::filesystem::remove(folder + "/c.kontakt");
        click("btsave");
        std::string expected = "*@b.kontakt\r\n";
        for (const QString& path : before) {
            expected = path.endsWith(QStringLiteral("a.kontakt")) ? "*@a.kontakt\r\n" + expected
                                                                  : expected + "*@c.kontakt\r\n";
        }
        QCOMPARE(slurp(*dir_ / "transfer/twexlist.txt"), expected);
    }

    void folderChoiceConfirmedShowsTheFolder() {
        const std::string chosen = dir_->mkdir("anders");
        dialogs_->folderAnswers = {bytes(chosen) + u'/'};
        open();
        click("btordner");
        QCOMPARE(dialogs_->folderPreselections.front(), bytes(programFolder()));
        QCOMPARE(statusFolder(), bytes(chosen));
        QCOMPARE(window_->contactFolder(), chosen);
    }

    void deletedFolderAndCancelEmptiesTheFolder() {
        const std::string chosen = dir_->mkdir("weg");
        dialogs_->folderAnswers = {bytes(chosen), std::nullopt};
        open();
        click("btordner");
        std::filesystem::remove(chosen);
        click("btordner");
        QCOMPARE(dialogs_->folderPreselections.back(), QString());
        QCOMPARE(window_->contactFolder(), std::string());
        QCOMPARE(statusFolder(), QString());
        click("btOrdnerzeigen");
        QVERIFY(launcher_->opened.empty());
    }

    void showFolderOpensTheContactFolder() {
        dir_->mkdir("kontakte");
        open();
        click("btOrdnerzeigen");
        QCOMPARE(launcher_->opened, std::vector<QString>{bytes(*dir_ / "kontakte")});
        QVERIFY(dialogs_->messages.empty());
    }

    void activateStartsTheCompanionWithItsArgument() {
        open();
        click("btcopy");
        const std::vector<QStringList> expected = {
            {bytes(programFolder() + "brendock.exe"), QStringLiteral("Tarnwick")}};
        QCOMPARE(launcher_->started, expected);
        QVERIFY(dialogs_->messages.empty());

        launcher_->succeeds = false;
        click("btcopy");
        QCOMPARE(dialogs_->messages.size(), std::size_t{1});
        QVERIFY(dialogs_->messages.front().text.contains(
            QStringLiteral("kann nicht gestartet werden")));
    }

    void importThroughTheWindow_data() {
        QTest::addColumn<QString>("sourceName");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("listName");
        QTest::addColumn<QByteArray>("list");
        QTest::newRow("empty line in the middle")
            << "domains.txt" << QByteArray("example.com\r\n\r\nexample.org\r\n")
            << "domains.kontakt" << QByteArray("*@example.com\r\n*@\r\n*@example.org\r\n");
        QTest::newRow("capital extension")
            << "Kunden.TXT" << QByteArray("a.de") << "Kunden.kontakt" << QByteArray("*@a.de\r\n");
        QTest::newRow("domain as file name") << "example.com" << QByteArray("b.de\n")
                                             << "example.kontakt" << QByteArray("*@b.de\r\n");
        QTest::newRow("no extension") << "liste" << QByteArray("c.de\rd.de") << "liste.kontakt"
                                      << QByteArray("*@c.ded.de\r\n");
        QTest::newRow("empty source")
            << "leer.txt" << QByteArray() << "leer.kontakt" << QByteArray();
        QTest::newRow("ctrl-z ends the input") << "z.txt"
                                               << QByteArray(
                                                      "a.de\n\x1a"
                                                      "b.de\n")
                                               << "z.kontakt" << QByteArray("*@a.de\r\n");
    }

    void importThroughTheWindow() {
        QFETCH(QString, sourceName);
        QFETCH(QByteArray, source);
        QFETCH(QString, listName);
        QFETCH(QByteArray, list);
        dir_->mkdir("kontakte");
        dir_->write("kontakte/" + listName.toStdString(), "*@replaced.de\r\n");
        const std::string sourcePath =
            dir_->write("in/" + sourceName.toStdString(), source.toStdString());
        dialogs_->openAnswers = {ui::FileChoice{bytes(sourcePath), 0}};
        open();
        click("btimport");
        const std::string destination = *dir_ / ("kontakte/" + listName.toStdString());
        QCOMPARE(slurp(destination), list.toStdString());
        QCOMPARE(dialogs_->messages.size(), std::size_t{1});
        const ui::MessageRequest& box = dialogs_->messages.front();
        QCOMPARE(box.text, QStringLiteral("Datei %1 erstellt").arg(bytes(destination)));
        QCOMPARE(box.caption, QStringLiteral("Tarnwick - Whitelist generieren"));
        QCOMPARE(box.icon, ui::MessageIcon::None);
        QCOMPARE(log(), QString());
        QCOMPARE(result(), QStringLiteral("Klicken Sie auf Whitelist erstellen!"));
    }

    void openDialogRemembersTheLastPath() {
        const std::string source = dir_->write("a.txt", "a.de");
        dialogs_->openAnswers = {ui::FileChoice{bytes(source), 0}, std::nullopt};
        open();
        click("btimport");
        click("btimport");  // cancelled: nothing more happens
        QCOMPARE(dialogs_->messages.size(), std::size_t{1});
        QCOMPARE(dialogs_->openRequests.size(), std::size_t{2});
        const ui::FileDialogRequest& first = dialogs_->openRequests[0];
        QCOMPARE(first.title, QString());
        QCOMPARE(first.nameFilters, QStringList{QStringLiteral("Alle Dateien (*)")});
        QCOMPARE(first.fileName, QString());
        QCOMPARE(first.initialFolder, QString());
        QCOMPARE(dialogs_->openRequests[1].fileName, bytes(source));
    }

    void importOfAMissingSourceCreatesNoFile() {
        dir_->mkdir("kontakte");
        dialogs_->openAnswers = {ui::FileChoice{bytes(*dir_ / "fehlt.txt"), 0}};
        open();
        click("btimport");
        QCOMPARE(dialogs_->messages.size(), std::size_t{1});
        QCOMPARE(dialogs_->messages.front().text, QStringLiteral("Datei nicht gefunden."));
        QCOMPARE(dialogs_->messages.front().icon, ui::MessageIcon::Stop);
        QVERIFY(std::filesystem::is_empty(*dir_ / "kontakte"));
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
