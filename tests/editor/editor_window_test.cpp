/*
 * Drives the contact list editor with mouse clicks, key events and emitted signals, then checks
 * what the window shows and which bytes are on disk. init() gives a test a fresh fixture and
 * contact folder; the test normally writes its lists, calls open() and works through helpers that
 * look widgets up in editor_. Message boxes and program starts go to the fixture's dialogs and
 * launcher, which record them, and yes/no answers have to be queued before the step that asks.
 * Tests that begin with a MainWindow point editor_ at one of its editors, so the same helpers
 * serve there too.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "editor/list_editor_window.h"
#include "main/main_window.h"
#include "support/gui_fixture.h"
#include "support/run_as_nobody.h"
#include "main/window_writes.h"
#include "ui/status_panels.h"
#include "ui/wrapping_tab_bar.h"

using testing_support::slurp;

// Qt Test runs the private slots that return void and take no arguments, with init() and cleanup()
// around them. A helper that must not run as a test needs another signature or a place outside the
// slots section. One object serves the whole run, so a member that init() does not replace carries
// over to the next test.
class EditorWindowTest : public QObject {
    Q_OBJECT

private:
    // Owns the temporary folder, the recorded dialogs and the launcher. The editor is constructed
    // with the last two, so it has to be gone before init() replaces the fixture.
    std::unique_ptr<testing_support::GuiFixture> fixture_;
    // The contact folder as raw bytes, which need not be UTF-8. The editor asks for it through the
    // lambda in open(), so assigning here also moves an editor that is already open.
    std::string folder_;
    // A closed editor is deleted from the event loop, and the QPointer then reads null instead of
    // dangling. The widget helpers read this member, so assigning another window to it redirects
    // them.
    QPointer<ListEditorWindow> editor_;
    // Handed to the editors that open() makes. It belongs to the test object and not to the
    // fixture, so init() does not reset it.
    WindowWrites writes_;

    ListEditorWindow& open() {
        // A second call only repoints editor_ and does not delete the previous window, so a test
        // closes that one first. The lists have to be on disk by now, because the tests expect the
        // tabs and the first text as soon as this returns.
        editor_ = new ListEditorWindow([this] { return folder_; }, fixture_->dialogs,
                                       fixture_->launcher, writes_);
        editor_->show();
        return *editor_;
    }
    std::string list(const std::string& name, const std::string& bytes) {
        // Writes below "kontakte" even when a test has pointed folder_ elsewhere; such a test
        // writes its files through the fixture directly.
        return fixture_->dir.write("kontakte/" + name, bytes);
    }
    template <typename Widget>
    Widget* find(const char* name) {
        // Looks the widget up anew at each call, so nothing stale is used after a test switches
        // editor_ to another window.
        return testing_support::FindChild<Widget>(editor_, name);
    }
    QPlainTextEdit* memo() { return find<QPlainTextEdit>("Memo"); }
    ui::WrappingTabBar* tabs() { return find<ui::WrappingTabBar>("Control"); }
    bool saveEnabled() { return find<QToolButton>("btsave")->isEnabled(); }
    QString status() { return find<ui::StatusPanels>("Status")->panelText(0); }
    QString currentTab() { return tabs()->tabText(tabs()->currentIndex()); }
    static QString path(const std::string& bytes) { return QString::fromStdString(bytes); }

    void selectTab(const QString& caption) {
        for (int i = 0; i < tabs()->count(); ++i) {
            if (tabs()->tabText(i) == caption) {
                // A real click on the middle of the tab takes the same path as the user's,
                // including the save question and a refused change.
                QTest::mouseClick(tabs(), Qt::LeftButton, {}, tabs()->tabRect(i).center());
                return;
            }
        }
        // QFAIL returns from this helper only: the failure is recorded, but the calling test goes
        // on.
        QFAIL("no such tab");
    }
    // Selects the tab that is not shown now (the folder holds two lists).
    QString selectOtherTab() {
        // 1 - index turns 0 into 1 and 1 into 0, which works with exactly two tabs. The caption is
        // read before the click, so it is returned even if the editor refuses the change.
        const QString other = tabs()->tabText(1 - tabs()->currentIndex());
        selectTab(other);
        return other;
    }
    // Types at the end of the text; characters without a key of their own are pasted.
    void type(const QString& text) {
        memo()->moveCursor(QTextCursor::End);
        for (const QChar c : text) {
            if (c == u'\n') {
                QTest::keyClick(memo(), Qt::Key_Return);
            } else if (c.unicode() < 0x80) {
                QTest::keyClicks(memo(), QString(c));
            } else {
                memo()->insertPlainText(QString(c));
            }
        }
    }
    void pressCtrlS(Qt::KeyboardModifiers extra = {}) {
        QTest::keyClick(memo(), Qt::Key_S, Qt::ControlModifier | extra);
    }
    // Joined from folder_ and the caption of the selected tab, not asked of the editor. A test
    // that needs the name of the list it is about to leave has to take it before changing tabs.
    std::string shownFile() { return folder_ + "/" + currentTab().toStdString(); }
    static QString changedQuestion(const std::string& file) {
        // The question that comes before a save would replace a list whose file has changed since
        // this editor loaded it.
        return QStringLiteral("Die Datei %1 wurde inzwischen geändert. Trotzdem speichern?")
            .arg(path(file));
    }
    static QByteArray bytesOf(const std::string& file) {
        // Converts by length, so NUL bytes survive, and QCOMPARE can print a QByteArray when the
        // bytes differ.
        return QByteArray::fromStdString(slurp(file));
    }
    // The editor windows on screen.
    static QList<QPointer<ListEditorWindow>> shownEditors() {
        // QPointers, because tests close these windows and then wait for the entries to turn null.
        // The visibility check below leaves out an editor that is closed but not yet deleted.
        QList<QPointer<ListEditorWindow>> editors;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* editor = qobject_cast<ListEditorWindow*>(widget);
                editor && editor->isVisible()) {
                editors << editor;
            }
        }
        return editors;
    }
    // A main window on the fixture's folder, shown, with the whitelist run once.
    std::unique_ptr<MainWindow> mainWindowAfterARun() {
        fixture_->dir.mkdir("transfer");
        auto window = std::make_unique<MainWindow>(fixture_->dir.path() + "/", fixture_->dialogs,
                                                   fixture_->launcher);
        window->show();
        // This "btsave" is the main window's push button, which starts the run. The editor has a
        // tool button of the same object name, so the search has to begin at the right window.
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btsave")),
                          Qt::LeftButton);
        return window;
    }
    // Double-clicks the run log's line that starts with the finding's place, "NAME:LINE: " (the
    // log names a list relative to the contact folder).
    static void doubleClickFinding(MainWindow& window, const std::string& file, int line) {
        auto* log = window.findChild<QPlainTextEdit*>(QStringLiteral("Protokoll"));
        const QString place =
            path(file.substr(file.rfind('/') + 1)) + QStringLiteral(":%1: ").arg(line);
        for (QTextBlock block = log->document()->begin(); block.isValid(); block = block.next()) {
            if (block.text().startsWith(place)) {
                // cursorRect() is in viewport coordinates, so the double click has to go to the
                // viewport and not to the log widget itself.
                QTest::mouseDClick(log->viewport(), Qt::LeftButton, {},
                                   log->cursorRect(QTextCursor(block)).center());
                return;
            }
        }
        QFAIL("no such finding in the log");
    }

private slots:
    void init() {
        // The new fixture is built before the assignment destroys the previous one, so for a
        // moment both exist.
        fixture_ = std::make_unique<testing_support::GuiFixture>();
        folder_ = fixture_->dir.mkdir("kontakte");
    }

    void cleanup() {
        // Whatever the dialogs recorded as unexpected fails the test here, even when the test's
        // own checks passed.
        QVERIFY(fixture_->dialogs.unexpected.empty());
        // Deleting is harmless when the editor has already gone, as the QPointer is null then.
        // Otherwise it must happen here, while the dialogs and launcher it was built with still
        // exist.
        delete editor_;
    }

    void opensWithTheFirstListLoadedAndClean() {
        list("a.kontakt", "x@a.de\r\n");
        list("b.kontakt", "x@b.de\r\n");
        open();
        QCOMPARE(editor_->windowTitle(), QStringLiteral("Alias Listen überprüfen"));
        QCOMPARE(editor_->size(), QSize(761, 541));
        QCOMPARE(tabs()->count(), 2);
        QCOMPARE(tabs()->currentIndex(), 0);
        // The text box separates lines with a line feed where the file has CR LF, so the carriage
        // returns are removed from the expected text.
        QCOMPARE(memo()->toPlainText(), QString::fromStdString(slurp(shownFile())).remove(u'\r'));
        QVERIFY(!saveEnabled());
        QVERIFY(find<QToolButton>("btsort")->isEnabled());
        QCOMPARE(status(), QStringLiteral("Datei %1 geöffnet...").arg(path(shownFile())));
        // The drop-down list starts without a selection although the first tab is already chosen.
        QCOMPARE(find<QComboBox>("Domainliste")->currentIndex(), -1);
        QVERIFY(fixture_->dialogs.messages.empty());
    }

    // The marked lines (0-based) and the tooltip on each of them.
    std::vector<std::pair<int, QString>> marks() {
        // The return value keeps Qt Test from running this slot as a test of its own.
        std::vector<std::pair<int, QString>> found;
        for (const QTextEdit::ExtraSelection& mark : memo()->extraSelections()) {
            // The text box may carry extra selections for other purposes; a finding is recognised
            // by its wavy underline.
            if (mark.format.underlineStyle() != QTextCharFormat::WaveUnderline) {
                continue;
            }
            const QPoint at = memo()->cursorRect(mark.cursor).center();
            // Asks for the tooltip as a resting mouse would, at the middle of the mark's cursor.
            // sendEvent() returns after the event is handled, so QToolTip::text() can be read
            // straight away.
            QHelpEvent help(QEvent::ToolTip, at, memo()->viewport()->mapToGlobal(at));
            QApplication::sendEvent(memo()->viewport(), &help);
            found.emplace_back(mark.cursor.blockNumber(), QToolTip::text());
        }
        return found;
    }

    // Every address at a shared mail provider is marked, not only the first of the provider.
    void everyAddressOfASharedProviderIsMarked() {
        list("a.kontakt", "a@web.de\r\nx@a.de\r\nb@web.de\r\n*@Web.de\r\n");
        open();
        const auto found = marks();
        QCOMPARE(found.size(), std::size_t{3});
        for (const auto& [line, tip] : found) {
            QVERIFY2(line != 1, qPrintable(tip));
            QVERIFY2(tip.startsWith(QStringLiteral("»*@web.de« nimmt in twexlist.txt jeden Absender")),
                     qPrintable(tip));
        }
    }

    void linesWithFindingsAreMarkedAndFollowEachSave() {
        list("a.kontakt", "x@a.de\r\nkeine Adresse\r\ny@b.de\r\n");
        open();
        auto found = marks();
        QCOMPARE(found.size(), std::size_t{1});
        QCOMPARE(found[0].first, 1);
        QVERIFY2(found[0].second.startsWith(QStringLiteral("Die Zeile ergibt keinen Eintrag")),
                 qPrintable(found[0].second));

        memo()->setPlainText(QStringLiteral("x@a.de\ny@b.de\n*@@c.de\n"));
        QCOMPARE(marks().size(), std::size_t{1});  // until the next save
        pressCtrlS();
        found = marks();
        QCOMPARE(found.size(), std::size_t{1});
        QCOMPARE(found[0].first, 2);
        QVERIFY2(found[0].second.contains(QStringLiteral("keine gültige Domain")),
                 qPrintable(found[0].second));

        memo()->setPlainText(QStringLiteral("x@a.de\ny@b.de\n"));
        pressCtrlS();
        QVERIFY(marks().empty());
    }

    void typingMarksTheTextModified() {
        list("a.kontakt", "x@a.de\r\n");
        open();
        type(QStringLiteral("y"));
        QVERIFY(saveEnabled());
        QCOMPARE(status(), QStringLiteral("Veränderung in der Datei..."));
    }

    void tabChangeAnsweredNoLosesTheEdit() {
        list("a.kontakt", "x@a.de\r\n");
        list("b.kontakt", "x@b.de\r\n");
        open();
        const std::string first = shownFile();
        const std::string before = slurp(first);
        type(QStringLiteral("typed"));
        // Queued answers are used up in the order of the questions, one for each. false stands for
        // "no".
        fixture_->dialogs.yesNoAnswers = {false};
        selectOtherTab();
        QCOMPARE(fixture_->dialogs.questions.size(), std::size_t{1});
        const ui::MessageRequest& question = fixture_->dialogs.questions.front();
        QCOMPARE(question.caption, QStringLiteral("Bestätigung"));
        QCOMPARE(question.text,
                 QStringLiteral("soll die Datei %1 gespeichert werden?").arg(path(first)));
        QCOMPARE(question.icon, ui::MessageIcon::Question);
        // "No" must leave the first file as it was; the box then shows the other list and counts
        // as unmodified.
        QCOMPARE(slurp(first), before);
        QCOMPARE(memo()->toPlainText(), QString::fromStdString(slurp(shownFile())).remove(u'\r'));
        QVERIFY(!saveEnabled());
    }

    void tabChangeAnsweredYesSavesTheFirstListUnderItsOwnName() {
        list("a.kontakt", "x@a.de\r\n");
        list("b.kontakt", "x@b.de\r\n");
        open();
        const std::string first = shownFile();
        const std::string before = slurp(first);
        type(QStringLiteral("z"));
        fixture_->dialogs.yesNoAnswers = {true};
        const QString second = selectOtherTab();
        // The file gains just the typed letter: no line break is added behind it, and the text
        // goes to the list that was left, not to the one now selected.
        QCOMPARE(slurp(first), before + "z");
        QCOMPARE(currentTab(), second);
        QCOMPARE(status(), QStringLiteral("Datei %1 geöffnet...").arg(path(shownFile())));
    }

    void ctrlSOnCleanTextRewritesTheFile() {
        const std::string file = list("a.kontakt", "a\nb");
        open();
        // With the file gone, its return shows that Ctrl+S writes even a text nobody edited. The
        // lone line feed of "a\nb" comes back as CR LF.
        std::filesystem::remove(file);
        pressCtrlS();
        QCOMPARE(slurp(file), std::string("a\r\nb"));
        QCOMPARE(status(), QStringLiteral("Datei %1 gespeichert...").arg(path(file)));
        QVERIFY(!saveEnabled());
        // Further modifiers held down with Ctrl+S must not type a character or change the saved
        // bytes.
        pressCtrlS(Qt::ShiftModifier | Qt::AltModifier);
        QCOMPARE(slurp(file), std::string("a\r\nb"));
    }

    void savedTextKeepsItsLineEndsAndBytes_data() {
        // Qt Test calls the "_data" slot to fill the table, then runs the test of that name once
        // per row, with init() and cleanup() around every run. "file" is the content on disk,
        // "typed" is added at its end, "saved" is the expected result.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("no final break stays without one")
            << QByteArray("x@a.de") << "" << QByteArray("x@a.de");
        // Both kinds of lone break count as line ends, so three lines go in and three lines with
        // CR LF come out.
        QTest::newRow("lone lf and lone cr become cr lf")
            << QByteArray("a\nb\rc\n") << "" << QByteArray("a\r\nb\r\nc\r\n");
        QTest::newRow("typed line break is cr lf")
            << QByteArray("a") << "\nb" << QByteArray("a\r\nb");
        // The byte 0xfc followed by a letter is not valid UTF-8, so the list is read as
        // windows-1252 and has to be written in that encoding again.
        QTest::newRow("windows-1252 umlauts come back as they were")
            << QByteArray("M\xfcller@b\xfcro.de\r\n") << ""
            << QByteArray("M\xfcller@b\xfcro.de\r\n");
        // The umlaut exists in windows-1252, so it is stored as the single byte 0xe4 and the list
        // keeps its encoding.
        QTest::newRow("typed umlaut in a windows-1252 list")
            << QByteArray("M\xfcller\r\n") << QString::fromUtf8("\xc3\xa4")
            << QByteArray("M\xfcller\r\n\xe4");
        // The typed character has no windows-1252 code, so the whole list changes to UTF-8: the
        // old umlaut grows from one byte, 0xfc, to the two bytes 0xc3 0xbc. Mixing both encodings
        // in one file would make it unreadable as either.
        QTest::newRow("character outside windows-1252 saves as utf-8")
            << QByteArray("M\xfcller\r\n") << QString::fromUtf8("\xe4\xb8\xad")
            << QByteArray("M\xc3\xbcller\r\n\xe4\xb8\xad");
        QTest::newRow("utf-8 stays utf-8")
            << QByteArray("M\xc3\xbcller") << "!" << QByteArray("M\xc3\xbcller!");
    }

    void savedTextKeepsItsLineEndsAndBytes() {
        QFETCH(QByteArray, file);
        QFETCH(QString, typed);
        QFETCH(QByteArray, saved);
        // This local variable hides the static helper path() for the rest of the test.
        const std::string path = list("a.kontakt", file.toStdString());
        open();
        if (!typed.isEmpty()) {
            type(typed);
        }
        pressCtrlS();
        QCOMPARE(QByteArray::fromStdString(slurp(path)), saved);
    }

    void umlautsOfAWindows1252ListAreShown() {
        list("a.kontakt", "M\xfcller\r\n");
        open();
        QCOMPARE(memo()->toPlainText(), QString::fromUtf8("M\xc3\xbcller\n"));
    }

    void drop_down_list_selects_the_tab_of_that_name() {
        // The files are created out of order on purpose: the drop-down list has to show them by
        // name.
        for (const char* name : {"c.kontakt", "b.kontakt", "A.kontakt", "d.kontakt"}) {
            list(name, std::string("x@") + name);
        }
        open();
        auto* names = find<QComboBox>("Domainliste");
        QStringList shown;
        for (int i = 0; i < names->count(); ++i) {
            shown << names->itemText(i);
        }
        QCOMPARE(shown, QStringList({"A.kontakt", "b.kontakt", "c.kontakt", "d.kontakt"}));
        // Goes from the last name to the first because the editor starts on index 0; this way the
        // first step is already a real change, and index 0 is reached by one too.
        for (int i = names->count() - 1; i >= 0; --i) {
            names->setCurrentIndex(i);
            // setCurrentIndex() called from code does not emit activated(), which QComboBox keeps
            // for a choice by the user, so the test emits it itself.
            emit names->activated(i);
            QCOMPARE(currentTab(), names->itemText(i));
            QCOMPARE(memo()->toPlainText(), QStringLiteral("x@") + names->itemText(i));
        }
        QVERIFY(fixture_->dialogs.questions.empty());
    }

    void closingAsksOnceWhenModifiedAndNeverWhenClean() {
        const std::string file = list("a.kontakt", "x@a.de\r\n");
        open();
        editor_->close();
        QVERIFY(fixture_->dialogs.questions.empty());

        // The first editor closed without a question, so a new one is opened for the modified
        // case. "No" closes the window and drops the edit.
        open();
        type(QStringLiteral("q"));
        fixture_->dialogs.yesNoAnswers = {false};
        QVERIFY(editor_->close());
        QCOMPARE(fixture_->dialogs.questions.size(), std::size_t{1});
        QCOMPARE(slurp(file), std::string("x@a.de\r\n"));

        open();
        type(QStringLiteral("q"));
        fixture_->dialogs.yesNoAnswers = {true};
        // The window's own button has to take the same way as close(): it asks, and "yes" saves
        // before the window goes.
        find<QToolButton>("ToolButton1")->click();
        QCOMPARE(slurp(file), std::string("x@a.de\r\nq"));
    }

    void sortKeepsDuplicatesAndEmptyLines() {
        const std::string file = list("a.kontakt", "b\r\n\r\nA\r\na\r\nB\r\nb\r\n\xc3\xa4\r\n");
        open();
        type(QStringLiteral("c"));
        find<QToolButton>("btsort")->click();
        // Case is ignored at first, and the capital comes first among equals: "B" ends up before
        // "b" although a "b" opens the file. The "ä" sorts with the "a" lines, the empty line
        // comes first, and the typed "c" gets the final line break it lacked.
        QCOMPARE(slurp(file), std::string("\r\nA\r\na\r\n\xc3\xa4\r\nB\r\nb\r\nb\r\nc\r\n"));
        QCOMPARE(memo()->toPlainText(), QString::fromUtf8("\nA\na\n\xc3\xa4\nB\nb\nb\nc\n"));
        QVERIFY(!saveEnabled());
        // Sorting has already saved the list, so the save button is off, yet the status line still
        // reports a change.
        QCOMPARE(status(), QStringLiteral("Veränderung in der Datei..."));
    }

    void sortOfSortedTextKeepsTheStatus() {
        list("a.kontakt", "a\r\nb\r\n");
        open();
        const QString opened = status();
        find<QToolButton>("btsort")->click();
        QCOMPARE(status(), opened);
    }

    void fileDeletedBehindTheEditorsBackKeepsTheState() {
        list("a.kontakt", "x@a.de\r\n");
        list("b.kontakt", "x@b.de\r\n");
        open();
        type(QStringLiteral("kept"));
        const QString text = memo()->toPlainText();
        // Taken before the click, while the current index still belongs to the list with the edit.
        const std::string other =
            folder_ + "/" + tabs()->tabText(1 - tabs()->currentIndex()).toStdString();
        std::filesystem::remove(other);
        fixture_->dialogs.yesNoAnswers = {false};
        selectOtherTab();
        QCOMPARE(fixture_->dialogs.messages.size(), std::size_t{1});
        QCOMPARE(fixture_->dialogs.messages.front().text,
                 QStringLiteral("Datei %1 kann nicht geöffnet werden.").arg(path(other)));
        // Although "no" gave up the edit, the text is dropped only when the other list could be
        // loaded. Here the load fails, so both the text and its modified state must remain.
        QCOMPARE(memo()->toPlainText(), text);
        QVERIFY(saveEnabled());
    }

    void failedSaveDuringTabChangeKeepsThePreviousList() {
        list("a.kontakt", "x@a.de\r\n");
        list("b.kontakt", "x@b.de\r\n");
        open();
        const std::string first = shownFile();
        type(QStringLiteral("kept"));
        const QString text = memo()->toPlainText();
        std::filesystem::remove(first);
        std::filesystem::create_directory(first);  // a save cannot replace a folder
        // "Yes" belongs to the first tab change, whose save then fails; "no" is for the question
        // of the second attempt below.
        fixture_->dialogs.yesNoAnswers = {true, false};
        const QString status_before = status();
        selectOtherTab();
        // The failed save has to stop the tab change before the other list is loaded, otherwise
        // the unsaved text would be lost.
        QCOMPARE(fixture_->dialogs.messages.front().text,
                 QStringLiteral("Datei %1 kann nicht erstellt werden.").arg(path(first)));
        QCOMPARE(memo()->toPlainText(), text);
        QVERIFY(saveEnabled());
        QCOMPARE(status(), status_before);
        selectOtherTab();  // asks again
        QCOMPARE(fixture_->dialogs.questions.size(), std::size_t{2});
    }

    // Another local user may write the program folder and plants the contact folder as a link
    // to lists of root's: a save goes nowhere such a link leads.
    void aSaveThroughAFolderLinkAnotherUserPlantedIsRefused() {
        if (::geteuid() != 0) {
            QSKIP("acting as another local user needs root");
        }
        const std::string secret = fixture_->dir.write("protected/a.kontakt", "x@a.de\r\n");
        ::chmod(secret.c_str(), 0600);
        // Works because the contact folder is still empty; the link takes its place under the same
        // name.
        std::filesystem::remove(folder_);
        ::chmod(fixture_->dir.path().c_str(), 0777);
        {
            // The block ends this object's life before open(), so just the link is created under
            // it and the editor runs outside it.
            const testing_support::RunAsNobody nobody;
            std::filesystem::create_directory_symlink(fixture_->dir / "protected", folder_);
        }
        open();
        type(QStringLiteral("*@planted.example"));
        pressCtrlS();
        QCOMPARE(fixture_->dialogs.messages.size(), std::size_t{1});
        QCOMPARE(fixture_->dialogs.messages.front().text,
                 QStringLiteral("Datei %1 kann nicht erstellt werden.").arg(path(shownFile())));
        fixture_->dialogs.messages.clear();
        QCOMPARE(slurp(secret), std::string("x@a.de\r\n"));
        // The mode is compared as well as the content, since a save that replaces a file could
        // leave the same text with other permissions.
        QCOMPARE(std::filesystem::status(secret).permissions(),
                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        QVERIFY(saveEnabled());  // the edit is kept
    }

    void failedSaveWhileClosingKeepsTheWindowOpen() {
        const std::string file = list("a.kontakt", "x@a.de\r\n");
        open();
        type(QStringLiteral("kept"));
        std::filesystem::remove(file);
        // A folder of the same name makes the save fail, as it cannot be replaced by a file.
        // close() must then return false, although the user answered "yes".
        std::filesystem::create_directory(file);
        fixture_->dialogs.yesNoAnswers = {true};
        QVERIFY(!editor_->close());
        QVERIFY(editor_->isVisible());
        QCOMPARE(fixture_->dialogs.messages.size(), std::size_t{1});
        QVERIFY(saveEnabled());
    }

    void folderWithoutContactListsGivesAnEmptyUsableEditor() {
        open();
        QCOMPARE(tabs()->count(), 0);
        QCOMPARE(memo()->toPlainText(), QString());
        QVERIFY(!saveEnabled());
        QVERIFY(!find<QToolButton>("btsort")->isEnabled());
        QVERIFY(fixture_->dialogs.messages.empty());
        pressCtrlS();  // nothing to save to: the error box, no stray file
        QCOMPARE(fixture_->dialogs.messages.size(), std::size_t{1});
        // Without a list the file name is empty, which leaves two spaces in the message.
        QCOMPARE(fixture_->dialogs.messages.front().text,
                 QStringLiteral("Datei  kann nicht erstellt werden."));
        find<QToolButton>("ToolButton1")->click();
        // The window is deleted from the event loop and not within the click, so the check has to
        // wait while events are processed.
        QTRY_VERIFY(editor_.isNull());
    }

    void editorButtonOpensTheListInNotepadOrTheDefaultApplication() {
        const std::string file = list("a.kontakt", "x");
        open();
        // With notepad on the path the first click starts it with the list as argument. Once the
        // path is empty, the second click hands the list to the default application. The
        // comparisons below expect exactly one entry for each way.
        fixture_->launcher.programsOnPath = {"notepad"};
        find<QToolButton>("ToolButton4")->click();
        fixture_->launcher.programsOnPath.clear();
        find<QToolButton>("ToolButton4")->click();
        const std::vector<std::vector<std::string>> started = {{"notepad", file}};
        QVERIFY(fixture_->launcher.started == started);
        QVERIFY(fixture_->launcher.opened == std::vector<std::string>{file});

        // Neither notepad nor a desktop opener: the message names both.
        fixture_->launcher.succeeds = false;
        find<QToolButton>("ToolButton4")->click();
        QCOMPARE(fixture_->dialogs.messages.size(), std::size_t{1});
        QCOMPARE(fixture_->dialogs.messages.front().text,
                 QStringLiteral("%1 kann nicht geöffnet werden: weder notepad noch xdg-open "
                                "(Paket xdg-utils) gefunden.")
                     .arg(QString::fromStdString(file)));
    }

    void pathIsBuiltFromTheMainWindowsCurrentFolder() {
        list("a.kontakt", "old");
        open();
        const std::string moved = fixture_->dir.mkdir("anders");
        fixture_->dir.write("anders/a.kontakt", "new");
        // Changed behind the open editor, which has to ask for the folder again at the next load
        // instead of keeping the path from its start.
        folder_ = moved;
        // Index 0 is the list already shown; choosing it again still loads it, now from the new
        // folder.
        emit find<QComboBox>("Domainliste")->activated(0);
        QCOMPARE(memo()->toPlainText(), QStringLiteral("new"));
        QCOMPARE(status(), QStringLiteral("Datei %1/a.kontakt geöffnet...").arg(path(moved)));
    }

    void manyTabsWrapOntoSeveralRows() {
        for (int i = 0; i < 30; ++i) {
            list("kunden-liste-" + std::to_string(i) + ".kontakt", "x");
        }
        open();
        editor_->resize(761, 541);
        // The rows result from a layout that may run after resize(), so the check waits for it.
        QTRY_VERIFY(tabs()->rowCount() > 1);
        QCOMPARE(editor_->size(), QSize(761, 541));
        // The strip must be exactly as high as its rows need at this width, and the window must
        // not grow for them. The last tab lying inside the strip shows that none is cut off.
        QCOMPARE(tabs()->height(), tabs()->heightForWidth(tabs()->width()));
        const QRect last = tabs()->tabRect(tabs()->count() - 1);
        QVERIFY(tabs()->rect().contains(last));
    }

    void closingWhileALargeListLoadsIsRefused() {
        std::string big;
        // More than 5 MiB, so that the load lasts long enough to handle events while it is still
        // running.
        for (int i = 0; big.size() < 5u * 1024 * 1024; ++i) {
            big += "kontakt" + std::to_string(i) + "@example.de\r\n";
        }
        const std::string bigFile = list("big.kontakt", big);
        list("a.kontakt", "x@a.de\r\n");
        open();
        auto* names = find<QComboBox>("Domainliste");
        const int small = names->findText(QStringLiteral("a.kontakt"));
        names->setCurrentIndex(small);
        emit names->activated(small);
        type(QStringLiteral("typed"));
        fixture_->dialogs.yesNoAnswers = {false};
        // Starts as true so that the test also fails if the timer does not fire before the load is
        // finished.
        bool closed = true;
        // A timer of 0 ms fires as soon as events are handled. That happens inside the activated()
        // call below, in the middle of the load, and close() is then expected to return false.
        QTimer::singleShot(0, editor_, [this, &closed] { closed = editor_->close(); });
        const int large = names->findText(QStringLiteral("big.kontakt"));
        names->setCurrentIndex(large);
        emit names->activated(large);
        QVERIFY(!closed);
        QCOMPARE(fixture_->dialogs.questions.size(), std::size_t{1});  // the tab change only
        QCOMPARE(slurp(bigFile), big);
        QVERIFY(!saveEnabled());
        // The text ends with a line break, behind which the document has one more, empty block: n
        // breaks give n + 1 blocks. Equality shows that the refused close did not cut the load
        // short.
        QCOMPARE(memo()->document()->blockCount(),
                 static_cast<int>(std::count(big.begin(), big.end(), '\n')) + 1);
    }

    void mainWindowOpensIndependentEditorsAndAsksBeforeClosing() {
        fixture_->dir.write("kontakte/a.kontakt", "x@a.de\r\n");
        MainWindow window(fixture_->dir.path() + "/", fixture_->dialogs, fixture_->launcher);
        window.show();
        auto* edit = window.findChild<QPushButton*>(QStringLiteral("btedit"));
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::mouseClick(edit, Qt::LeftButton);
        const QList<QPointer<ListEditorWindow>> editors = shownEditors();
        QCOMPARE(editors.size(), 2);
        QVERIFY(editors[0]->isMaximized() && editors[1]->isMaximized());

        // From here on the helpers work on the first of the two windows; the second stays
        // unedited.
        editor_ = editors[0];
        type(QStringLiteral("x"));
        const std::string file = shownFile();
        std::filesystem::remove(file);
        std::filesystem::create_directory(file);
        fixture_->dialogs.yesNoAnswers = {true};
        // Closing the main window closes the editors first. One that cannot save has to stop it,
        // or the edit would be lost with the program.
        QVERIFY(!window.close());  // the failed save keeps the program open
        QVERIFY(editors[0] && editors[0]->isVisible());

        fixture_->dialogs.yesNoAnswers = {false};
        QVERIFY(window.close());
        // One question for each attempt, both from the edited window.
        QCOMPARE(fixture_->dialogs.questions.size(),
                 std::size_t{2});  // the clean editor asked nothing
        QTRY_VERIFY(editors[0].isNull() && editors[1].isNull());
    }

    // Keyboard: Tab leaves the text box, Ctrl+Tab and the arrow keys of the tab strip switch.
    void tabMovesTheFocusInsteadOfTypingATab() {
        list("a.kontakt", "x@a.de\r\n");
        list("b.kontakt", "x@b.de\r\n");
        open();
        // A widget has the keyboard focus only in an active window, so the focus checks below
        // would fail without this wait.
        QVERIFY(QTest::qWaitForWindowActive(editor_));
        memo()->setFocus();
        const QString text = memo()->toPlainText();
        QTest::keyClick(memo(), Qt::Key_Tab);
        QCOMPARE(memo()->toPlainText(), text);
        QVERIFY(!memo()->hasFocus());
        memo()->setFocus();
        QTest::keyClick(memo(), Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(tabs()->hasFocus());
        QVERIFY(!saveEnabled());
    }

    void ctrlTabSelectsTheNextAndPreviousTabWithTheSaveQuestion() {
        list("a.kontakt", "x@a.de\r\n");
        list("b.kontakt", "x@b.de\r\n");
        open();
        const QString first = currentTab();
        QTest::keyClick(memo(), Qt::Key_Tab, Qt::ControlModifier);
        // The text is unmodified here, so this change happens without a question; the single one
        // counted below comes from the typed text.
        QVERIFY(currentTab() != first);
        QCOMPARE(memo()->toPlainText(), QString::fromStdString(slurp(shownFile())).remove(u'\r'));
        type(QStringLiteral("typed"));
        fixture_->dialogs.yesNoAnswers = {false};
        QTest::keyClick(memo(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(currentTab(), first);
        QCOMPARE(fixture_->dialogs.questions.size(), std::size_t{1});
        QTest::keyClick(memo(), Qt::Key_Tab, Qt::ControlModifier);
        // With two tabs the first press goes from index 0 to 1 and the second back to 0, so
        // Ctrl+Tab goes round where the arrow keys stop at the end.
        QTest::keyClick(memo(), Qt::Key_Tab, Qt::ControlModifier);  // round the end
        QCOMPARE(currentTab(), first);
    }

    void arrowKeysOfTheTabStripSwitchTabs() {
        list("a.kontakt", "x@a.de\r\n");
        list("b.kontakt", "x@b.de\r\n");
        open();
        QVERIFY(tabs()->focusPolicy() & Qt::TabFocus);
        QTest::keyClick(tabs(), Qt::Key_Right);
        QCOMPARE(tabs()->currentIndex(), 1);
        QCOMPARE(status(), QStringLiteral("Datei %1 geöffnet...").arg(path(shownFile())));
        QTest::keyClick(tabs(), Qt::Key_Right);  // the last tab stays
        QCOMPARE(tabs()->currentIndex(), 1);
        QTest::keyClick(tabs(), Qt::Key_Left);
        QCOMPARE(tabs()->currentIndex(), 0);
        QCOMPARE(memo()->toPlainText(), QString::fromStdString(slurp(shownFile())).remove(u'\r'));
    }

    // Paths that are not valid UTF-8 are shown like every file name, the message text as UTF-8,
    // and handed to programs byte for byte.
    void pathsThatAreNotUtf8() {
        // The folder name contains the single byte 0xfc, which is not valid UTF-8. list() writes
        // below "kontakte", so the files are written through the fixture.
        folder_ = fixture_->dir.mkdir("Kontakte-M\xfcller");
        fixture_->dir.write("Kontakte-M\xfcller/a.kontakt", "x@a.de\r\n");
        fixture_->dir.write("Kontakte-M\xfcller/b.kontakt", "x@b.de\r\n");
        open();
        // In messages the byte appears as the umlaut it stands for in windows-1252, here given in
        // UTF-8.
        const QString shownFolder = QString::fromUtf8("Kontakte-M\xc3\xbcller");
        QVERIFY(status().startsWith(QStringLiteral("Datei ")));
        QVERIFY(status().contains(shownFolder));
        // The literal is split because a hex escape takes in all hex digits that follow: the "ff"
        // of the next part would otherwise belong to \xb6.
        QVERIFY(
            status().endsWith(QString::fromUtf8(" ge\xc3\xb6"
                                                "ffnet...")));

        find<QToolButton>("ToolButton4")->click();
        // Compares raw bytes: converting the path for display and back would turn 0xfc into two
        // bytes and name a folder that does not exist.
        QVERIFY(fixture_->launcher.opened == std::vector<std::string>{shownFile()});

        std::filesystem::remove(folder_ + "/" +
                                tabs()->tabText(1 - tabs()->currentIndex()).toStdString());
        selectOtherTab();
        QCOMPARE(fixture_->dialogs.messages.size(), std::size_t{1});
        const QString message = fixture_->dialogs.messages.front().text;
        QVERIFY(message.contains(shownFolder));
        QVERIFY(
            message.endsWith(QString::fromUtf8(" kann nicht ge\xc3\xb6"
                                               "ffnet werden.")));
    }

    // Saving writes back exactly the characters of the box.
    void unicodeLineAndParagraphSeparatorsSurviveAnEdit() {
        // Contains U+2028 and U+2029 in UTF-8. QPlainTextEdit's toPlainText() returns both as a
        // plain line feed, so a save built on it would turn them into CR LF. The literal is split
        // where a hex digit, "b" or "d", follows an escape.
        const std::string original =
            "a@x.de\xE2\x80\xA8"
            "b@x.de\r\nc@x.de\xE2\x80\xA9"
            "d@x.de\r\n";
        const std::string file = list("a.kontakt", original);
        open();
        type(QStringLiteral("e@x.de"));
        pressCtrlS();
        QCOMPARE(QByteArray::fromStdString(slurp(file)),
                 QByteArray::fromStdString(original + "e@x.de"));
    }

    // A tab change whose load fails leaves the editor on the list it shows.
    void saveAfterAFailedLoadWritesTheShownListOnly() {
        list("a.kontakt", "x@a.de\r\n");
        list("b.kontakt", "x@b.de\r\n");
        open();
        const std::string shown = shownFile();
        const std::string other =
            folder_ + "/" + tabs()->tabText(1 - tabs()->currentIndex()).toStdString();
        std::filesystem::remove(other);
        type(QStringLiteral("kept"));
        fixture_->dialogs.yesNoAnswers = {false};
        selectOtherTab();
        const QString statusAfterFailure = status();
        // The failed change must not leave the other name behind as the save target: that would
        // bring the deleted list back with the wrong text.
        pressCtrlS();
        QVERIFY(!std::filesystem::exists(other));
        QCOMPARE(slurp(shown),
                 std::string("x@") + shown.substr(shown.size() - 9, 1) + ".de\r\nkept");
        QVERIFY(statusAfterFailure != QStringLiteral("Datei %1 geöffnet...").arg(path(other)));
    }

    void sortRefusesAListWithNulBytes() {
        // The length 17 is 8 + 8 bytes for the two lines and 1 for the NUL; without it the string
        // would end before the NUL. The addresses are out of order, so a sort that went ahead
        // would change the file.
        const std::string bytes =
            std::string("b@x.de\r\na@x.de\r\n\0", 17) + std::string(1000, 'z');
        const std::string file = list("a.kontakt", bytes);
        open();
        find<QToolButton>("btsort")->click();
        QCOMPARE(slurp(file), bytes);
        QCOMPARE(fixture_->dialogs.messages.size(), std::size_t{1});
        QCOMPARE(fixture_->dialogs.messages.front().text,
                 QStringLiteral("Datei %1 enthält Nullbytes und wird nicht sortiert, damit nichts "
                                "verloren geht.")
                     .arg(path(file)));
    }

    // The text ends at a NUL byte; what follows it cannot be shown and is kept behind the text.
    void saveKeepsTheBytesFromANulOn() {
        const std::string shownPart = "b@x.de\r\na@x.de\r\n";
        // 22 bytes: the NUL, two lines of 8 and one of 5. With the 16 bytes of the shown part the
        // file has 38, which the next check confirms in case a literal was cut at its NUL.
        const std::string hiddenPart = std::string("\0c@x.de\r\nd@x.de\r\neee\r\n", 22);
        const std::string file = list("a.kontakt", shownPart + hiddenPart);
        QCOMPARE(slurp(file).size(), std::size_t{38});
        open();
        QCOMPARE(memo()->toPlainText(), QStringLiteral("b@x.de\na@x.de\n"));
        pressCtrlS();
        QCOMPARE(bytesOf(file), QByteArray::fromStdString(shownPart + hiddenPart));
        type(QStringLiteral("z@x.de"));
        pressCtrlS();
        // Typing at the end of the box means just before the NUL, so the new text lands between
        // the two parts.
        QCOMPARE(bytesOf(file), QByteArray::fromStdString(shownPart + "z@x.de" + hiddenPart));
        QVERIFY(fixture_->dialogs.questions.empty());
    }

    void secondEditorOnAListAsksBeforeOverwritingTheFirstOnesSave() {
        const std::string file = list("a.kontakt", "x@a.de\r\n");
        MainWindow window(fixture_->dir.path() + "/", fixture_->dialogs, fixture_->launcher);
        window.show();
        auto* edit = window.findChild<QPushButton*>(QStringLiteral("btedit"));
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::mouseClick(edit, Qt::LeftButton);
        const QList<QPointer<ListEditorWindow>> editors = shownEditors();
        QCOMPARE(editors.size(), 2);
        // Both editors loaded the list before this save, so the second one still holds the older
        // text.
        editor_ = editors[0];
        type(QStringLiteral("first@b.de"));
        pressCtrlS();
        const QByteArray first = bytesOf(file);
        QCOMPARE(first, QByteArray("x@a.de\r\nfirst@b.de"));

        editor_ = editors[1];
        type(QStringLiteral("second@c.de"));
        fixture_->dialogs.yesNoAnswers = {false};
        pressCtrlS();
        QCOMPARE(fixture_->dialogs.questions.size(), std::size_t{1});
        const ui::MessageRequest& question = fixture_->dialogs.questions.back();
        QCOMPARE(question.caption, QStringLiteral("Bestätigung"));
        QCOMPARE(question.text, changedQuestion(file));
        QCOMPARE(question.icon, ui::MessageIcon::Question);
        // With "no" as the default, pressing Enter by habit does not overwrite the other editor's
        // lines.
        QVERIFY(question.noIsDefault);
        QCOMPARE(bytesOf(file), first);
        QCOMPARE(memo()->toPlainText(), QStringLiteral("x@a.de\nsecond@c.de"));
        QVERIFY(saveEnabled());

        // Closing: "&Ja" to saving, "Nein" to overwriting keeps the window with its text.
        fixture_->dialogs.yesNoAnswers = {true, false};
        // Two questions follow each other here: whether to save, then whether to overwrite.
        // Refusing the second counts as a failed save, so the window stays open.
        QVERIFY(!editor_->close());
        QCOMPARE(fixture_->dialogs.questions.back().text, changedQuestion(file));
        QCOMPARE(bytesOf(file), first);
        QVERIFY(saveEnabled());

        // Ctrl+S asks just the overwrite question, so one answer is enough. The second text then
        // replaces the first editor's line completely; nothing is merged.
        fixture_->dialogs.yesNoAnswers = {true};
        pressCtrlS();
        QCOMPARE(bytesOf(file), QByteArray("x@a.de\r\nsecond@c.de"));
        QVERIFY(!saveEnabled());
        QCOMPARE(status(), QStringLiteral("Datei %1 gespeichert...").arg(path(file)));
    }

    // The list was changed by another program (the text editor "Editor" opened, say).
    void listChangedByAnotherProgramIsNotOverwrittenUnasked() {
        list("a.kontakt", "x@a.de\r\n");
        list("b.kontakt", "x@b.de\r\n");
        open();
        find<QToolButton>("ToolButton4")->click();
        const std::string file = shownFile();
        const std::string theirs = "their@d.de\r\n";
        // Written past the editor, which learns of it when it next wants to save.
        fixture_->dir.write("kontakte/" + currentTab().toStdString(), theirs);

        fixture_->dialogs.yesNoAnswers = {false};
        pressCtrlS();  // an unedited text too
        QCOMPARE(fixture_->dialogs.questions.back().text, changedQuestion(file));
        QCOMPARE(slurp(file), theirs);

        type(QStringLiteral("typed@e.de"));
        const QString typed = memo()->toPlainText();
        // "Yes" to saving and "no" to overwriting: the tab change must be given up, as
        // currentFile() confirms at the end.
        fixture_->dialogs.yesNoAnswers = {true, false};
        selectOtherTab();
        QCOMPARE(fixture_->dialogs.questions.back().text, changedQuestion(file));
        fixture_->dialogs.yesNoAnswers = {false};
        find<QToolButton>("btsort")->click();
        // One question from Ctrl+S, two from the tab change and one from the sort, which also
        // saves.
        QCOMPARE(fixture_->dialogs.questions.size(), std::size_t{4});
        QCOMPARE(fixture_->dialogs.questions.back().text, changedQuestion(file));
        QCOMPARE(slurp(file), theirs);
        QCOMPARE(memo()->toPlainText(), typed);
        QVERIFY(saveEnabled());
        QCOMPARE(editor_->currentFile(), file);
        QVERIFY(fixture_->dialogs.messages.empty());
    }

    void doubleClickOnAFindingRaisesTheEditorThatShowsItsList() {
        const std::string file =
            list("a.kontakt", "keine Adresse\r\nx@a.de\r\nauch keine\r\ny@b.de\r\n");
        const std::unique_ptr<MainWindow> window = mainWindowAfterARun();
        doubleClickFinding(*window, file, 1);
        QCOMPARE(shownEditors().size(), 1);
        editor_ = shownEditors().front();
        QCOMPARE(memo()->textCursor().blockNumber(), 0);
        // Typing moves the cursor to the end of the text, so the second double click has to bring
        // it back up to the finding.
        type(QStringLiteral("typed@c.de"));
        const QString typed = memo()->toPlainText();

        doubleClickFinding(*window, file, 3);
        QCOMPARE(shownEditors().size(), 1);
        // The same window has to be reused: a second editor on this list would show it without the
        // typed text.
        QCOMPARE(shownEditors().front(), editor_);
        QCOMPARE(memo()->textCursor().blockNumber(), 2);
        QCOMPARE(memo()->toPlainText(), typed);  // the edit stays, unasked
        QVERIFY(saveEnabled());
        QVERIFY(fixture_->dialogs.questions.empty());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(EditorWindowTest)
#include "editor_window_test.moc"
