/*
 * Runs the windows' text, dialog and tab widgets as real Qt objects and checks what a user would
 * see. A private slot is one test and builds its own widgets, so no state passes from test to
 * test; the slot ending in _data supplies the rows of the test it is named after. The dialog test
 * answers its boxes from a timer, because a modal box blocks its caller. The loading tests compare
 * the text a QPlainTextEdit gives back, and some also watch the event loop, the undo stack or the
 * life of the document.
 */
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "ui/display_text.h"
#include "ui/qt_dialog_backend.h"
#include "ui/show_file_text.h"
#include "ui/status_panels.h"
#include "ui/stepped_text_load.h"
#include "ui/text_box_text.h"
#include "ui/wrapping_tab_bar.h"

class UiTest : public QObject {
    Q_OBJECT

private slots:
    // A folder too long for the status bar keeps its start and its end, all of it in the tooltip.
    void theLastStatusPanelElidesInTheMiddle() {
        ui::StatusPanels status({120, 50}, nullptr);
        status.resize(400, 20);
        status.show();
        // 107 characters in all, too many for a bar of 400 pixels, with a recognisable start and
        // end to check for.
        const QString folder = QStringLiteral("/home/anna") + QString(40, u'x') +
                               QStringLiteral("/ablage/") + QString(40, u'y') +
                               QStringLiteral("/kontakte");
        status.setPanelText(1, folder);
        auto* shown = status.findChild<QLabel*>(QStringLiteral("panel1"));
        // Runs the event loop until the ellipsis appears or the wait times out, so the panel may
        // shorten its text in a later event.
        QTRY_VERIFY(shown->text().contains(u'…'));
        QVERIFY2(shown->text().startsWith(QStringLiteral("/home/anna")), qPrintable(shown->text()));
        QVERIFY2(shown->text().endsWith(QStringLiteral("/kontakte")), qPrintable(shown->text()));
        QCOMPARE(shown->toolTip(), folder);
        QCOMPARE(status.panelText(1), folder);
        // A text that fits must come back whole, without an ellipsis left from the long one.
        status.setPanelText(1, QStringLiteral("/kurz"));
        QCOMPARE(shown->text(), QStringLiteral("/kurz"));
    }

    // Qt's boxes are wide enough for their caption, which a window manager's title bar would cut
    // above a short text; a question's details are behind its details button.
    void messageBoxesFitTheirCaption() {
        ui::QtDialogBackend dialogs;
        const QString caption = QStringLiteral("Tarnwick - Whitelist generieren");
        QStringList details;
        bool fits = true;
        // showMessage and askYesNo return only when their box is closed. The timer fires inside
        // the box's own event loop, finds the box as the active modal widget and answers it.
        QTimer answerer;
        answerer.setInterval(20);
        connect(&answerer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                QFont bold = box->font();
                bold.setBold(true);
                // Stays false once one box was too narrow. The 60 pixels asked for beside the
                // caption are half of what kTitleBarRoom adds in the backend.
                fits = fits && box->width() > QFontMetrics(bold).horizontalAdvance(caption) + 60;
                details << box->detailedText();
                // Escape closes the message box through its only button and the question through
                // "&Nein", which is why askYesNo must return false.
                QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        answerer.start();
        dialogs.showMessage(nullptr, {caption, QStringLiteral("Ok"), ui::MessageIcon::None});
        QVERIFY(!dialogs.askYesNo(nullptr, {caption, QStringLiteral("Ja?"),
                                            ui::MessageIcon::Question, true,
                                            QStringLiteral("*@a.de")}));
        QVERIFY(fits);
        // One entry for each box, in the order shown: the first has no details, the second has the
        // pattern it was given.
        QCOMPARE(details, QStringList({QString(), QStringLiteral("*@a.de")}));
    }

    void aTextBoxGivesBackUnicodeSeparatorsItWasLoadedWith() {
        QPlainTextEdit box;
        // QPlainTextEdit::toPlainText would give both separators back as "\n", so BoxText has to
        // tell them from real line breaks.
        const QString text = QStringLiteral("a\nb") + QChar::ParagraphSeparator + "c" +
                             QChar::LineSeparator + "d\ne";
        ui::LoadBoxText(box, text);
        QCOMPARE(ui::BoxText(box), text);
        box.appendPlainText(QStringLiteral("f"));  // an edit elsewhere changes none of them
        QCOMPARE(ui::BoxText(box), text + "\nf");
    }

    // What would break, turn or hide a log line is written as greylist-cli writes it; what a
    // Windows-1252 list means by its bytes 0x80 to 0x9F stays the letter it is.
    void aLogLineShowsItsControlsVisibly() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(ui::ToLogLine(std::string_view(bytes.constData(), bytes.size())), shown);
    }
    void aLogLineShowsItsControlsVisibly_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain UTF-8")
            << QByteArray("m\xC3\xBCller.de") << QString::fromUtf8("müller.de");
        QTest::newRow("breaks and tab")
            << QByteArray("a\nb\rc\td") << QStringLiteral("a\\nb\\rc\\td");
        QTest::newRow("terminal code and DEL")
            << QByteArray("\x1b[31mrot\x7f") << QStringLiteral("\\x1b[31mrot\\x7f");
        QTest::newRow("C1 control in UTF-8")
            << QByteArray("a\xC2\x9B") << QStringLiteral("a\\u009b");
        // 0x80 cannot begin a UTF-8 character, so the line is read as Windows-1252, where the
        // three high bytes are printable characters and must not be escaped.
        QTest::newRow("Windows-1252 letters")
            << QByteArray("\x80 \x84x\x93") << QString::fromUtf8("€ „x“");
        // Windows-1252 has no character for 0x81; it comes out as the C1 control U+0081 and is
        // escaped.
        QTest::newRow("Windows-1252 unassigned byte")
            << QByteArray("a\x81") << QStringLiteral("a\\u0081");
        // The literal is split after \xAE because the "e" that follows is a hex digit and would be
        // read as part of the escape. The separators below are split for the same reason.
        QTest::newRow("direction controls") << QByteArray(
                                                   "\xE2\x80\xAE"
                                                   "exe.txt\xE2\x81\xA6x\xE2\x81\xA9")
                                            << QStringLiteral("\\u202eexe.txt\\u2066x\\u2069");
        const QByteArray separators(
            "a\xE2\x80\xA8"
            "b\xE2\x80\xA9"
            "c");
        QTest::newRow("line and paragraph separators")
            << separators << QStringLiteral("a\\u2028b\\u2029c");
    }

    void largeTextGoesInInStepsWithEventsBetween() {
        QPlainTextEdit box;
        box.setPlainText(QStringLiteral("old"));
        // 17 UTF-16 units against a step argument of 8. The character in the middle lies outside
        // the BMP and takes two units, which must stay together.
        const QString text = QStringLiteral("eins\nzwei\n") +
                             QString::fromUtf8("\xf0\x9f\x93\xa7") + QStringLiteral("\ndrei");
        bool eventsRan = false;
        // A zero timer fires only when events are processed. Nothing else here runs the event
        // loop, so eventsRan shows whether the load itself did.
        QTimer::singleShot(0, &box, [&eventsRan] { eventsRan = true; });
        ui::SetPlainTextInSteps(box, text, 8);
        QVERIFY(eventsRan);
        QCOMPARE(box.toPlainText(), text);
        // An undo step would let the user bring back the replaced text.
        QVERIFY(!box.document()->isUndoAvailable());
        QCOMPARE(box.textCursor().position(), 0);
    }

    void smallTextGoesInAtOnce() {
        QPlainTextEdit box;
        bool eventsRan = false;
        // The same probe the other way round: five characters are below the 8, so the load must
        // return without processing events.
        QTimer::singleShot(0, &box, [&eventsRan] { eventsRan = true; });
        ui::SetPlainTextInSteps(box, QStringLiteral("kurz\n"), 8);
        QVERIFY(!eventsRan);
        QCOMPARE(box.toPlainText(), QStringLiteral("kurz\n"));
    }

    void aShownFileReadsAsOneTextWhateverItsPieces() {
        // Windows-1252, so the whole file is read so; every kind of line break shows as one
        // break, and a NUL ends the text.
        std::string bytes =
            "M\xfc"
            "ller\r\n";
        QString expected = QString::fromUtf8("M\xc3\xbcller\n");
        for (int line = 0; line < 130; ++line) {
            bytes += "*@domain" + std::to_string(line) +
                     (line % 3 == 0   ? "\r\n"
                      : line % 3 == 1 ? "\r"
                                      : "\n");
            expected += QStringLiteral("*@domain%1\n").arg(line);
        }
        // The explicit length carries the string past its inner NUL; without it, it would end
        // after "letzte" and the cut would go untested.
        bytes += std::string("letzte\0verloren", 16);
        expected += QStringLiteral("letzte");
        // Pieces of one byte part every "\r\n", which must still give one break; the last size
        // takes the whole file in one piece.
        for (const qsizetype pieceBytes : {qsizetype{1}, qsizetype{7}, qsizetype{1} << 20}) {
            QPlainTextEdit box;
            box.setPlainText(QStringLiteral("alt"));
            ui::ShowFileText(box, bytes, pieceBytes);
            // toPlainText writes line separators and paragraph ends alike as "\n", so the grouping
            // of lines into paragraphs does not show here.
            QCOMPARE(box.toPlainText(), expected);
            // 131 line breaks, 64 to a paragraph
            QCOMPARE(box.blockCount(), 3);
            QVERIFY(!box.document()->isUndoAvailable());
            QCOMPARE(box.textCursor().position(), 0);
        }
    }

    // Lines of both encodings in one file, as a whitelist gathers them from lists of both.
    void eachLineOfAShownFileIsDecodedOnItsOwn() {
        const std::vector<std::string_view> lines = {"*@b\xC3\xBCro.de", "*@b\xFCro.de",
                                                     "*@plain.de"};
        const core::FileContent content = core::FileContent::LinesWithCrLf(lines);
        // The same three lines as plain bytes. The lone 0xFC makes the file as a whole invalid
        // UTF-8; decoding it all as Windows-1252 would spoil the "ü" of the first line.
        const std::string bytes = "*@b\xC3\xBCro.de\r\n*@b\xFCro.de\r\n*@plain.de\r\n";
        QPlainTextEdit fromBytes;
        ui::ShowFileText(fromBytes, bytes);
        QPlainTextEdit fromContent;
        ui::ShowFileText(fromContent, content);
        const QString expected = QStringLiteral("*@büro.de\n*@büro.de\n*@plain.de\n");
        QCOMPARE(fromBytes.toPlainText(), expected);
        QCOMPARE(fromContent.toPlainText(), expected);
    }

    void aShownFileReplacesTheDocumentBeforeWithoutKeepingIt() {
        QPlainTextEdit box;
        box.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        ui::ShowFileText(box, "erste\r\n");
        // A QPointer becomes null when its object is destroyed, which proves that the box does not
        // keep the old document alive.
        const QPointer<QTextDocument> first = box.document();
        ui::ShowFileText(box, "zweite\r\n");
        QVERIFY(first.isNull());
        QCOMPARE(box.toPlainText(), QStringLiteral("zweite\n"));
        box.appendPlainText(QStringLiteral("getippt"));  // the box stays an ordinary text box
        // The text ended in a break, so its last paragraph is empty; the appended one comes after
        // it, hence two breaks.
        QCOMPARE(box.toPlainText(), QStringLiteral("zweite\n\ngetippt"));
    }

    void tabBarWrapsAndReportsOnlyTheUsersChoice() {
        ui::WrappingTabBar bar;
        for (int i = 0; i < 12; ++i) {
            bar.addTab(QStringLiteral("liste-%1.kontakt").arg(i));
        }
        // The height of 10 is far too small on purpose: the bar has to set its own height from its
        // width.
        bar.resize(300, 10);
        bar.show();
        QVERIFY(bar.rowCount() > 2);
        QCOMPARE(bar.height(), bar.heightForWidth(300));
        QCOMPARE(bar.currentIndex(), 0);

        QSignalSpy selected(&bar, &ui::WrappingTabBar::tabSelected);
        // A change made by code must not be reported, or a window reacting to tabSelected would
        // answer its own change.
        bar.setCurrentIndex(3);
        QCOMPARE(selected.count(), 0);
        QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.tabRect(3).center());
        QCOMPARE(selected.count(), 0);  // already the current tab
        QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.tabRect(11).center());
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.front().front().toInt(), 11);
        QCOMPARE(bar.currentIndex(), 11);

        bar.clear();
        QCOMPARE(bar.count(), 0);
        QCOMPARE(bar.currentIndex(), -1);
    }
};

QTEST_MAIN(UiTest)
#include "ui_test.moc"
