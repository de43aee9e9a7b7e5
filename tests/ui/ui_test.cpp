#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "ui/show_file_text.h"
#include "ui/stepped_text_load.h"
#include "ui/text_box_text.h"
#include "ui/wrapping_tab_bar.h"

class UiTest : public QObject {
    Q_OBJECT

private slots:
    void aTextBoxGivesBackUnicodeSeparatorsItWasLoadedWith() {
        QPlainTextEdit box;
        const QString text = QStringLiteral("a\nb") + QChar::ParagraphSeparator + "c" +
                             QChar::LineSeparator + "d\ne";
        ui::LoadBoxText(box, text);
        QCOMPARE(ui::BoxText(box), text);
        box.appendPlainText(QStringLiteral("f"));  // an edit elsewhere changes none of them
        QCOMPARE(ui::BoxText(box), text + "\nf");
    }

    void largeTextGoesInInStepsWithEventsBetween() {
        QPlainTextEdit box;
        box.setPlainText(QStringLiteral("old"));
        const QString text = QStringLiteral("eins\nzwei\n") +
                             QString::fromUtf8("\xf0\x9f\x93\xa7") + QStringLiteral("\ndrei");
        bool eventsRan = false;
        QTimer::singleShot(0, &box, [&eventsRan] { eventsRan = true; });
        ui::SetPlainTextInSteps(box, text, 8);
        QVERIFY(eventsRan);
        QCOMPARE(box.toPlainText(), text);
        QVERIFY(!box.document()->isUndoAvailable());
        QCOMPARE(box.textCursor().position(), 0);
    }

    void smallTextGoesInAtOnce() {
        QPlainTextEdit box;
        bool eventsRan = false;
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
        bytes += std::string("letzte\0verloren", 16);
        expected += QStringLiteral("letzte");
        for (const qsizetype pieceBytes : {qsizetype{1}, qsizetype{7}, qsizetype{1} << 20}) {
            QPlainTextEdit box;
            box.setPlainText(QStringLiteral("alt"));
            ui::ShowFileText(box, bytes, pieceBytes);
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
        const QPointer<QTextDocument> first = box.document();
        ui::ShowFileText(box, "zweite\r\n");
        QVERIFY(first.isNull());
        QCOMPARE(box.toPlainText(), QStringLiteral("zweite\n"));
        box.appendPlainText(QStringLiteral("getippt"));  // the box stays an ordinary text box
        QCOMPARE(box.toPlainText(), QStringLiteral("zweite\n\ngetippt"));
    }

    void tabBarWrapsAndReportsOnlyTheUsersChoice() {
        ui::WrappingTabBar bar;
        for (int i = 0; i < 12; ++i) {
            bar.addTab(QStringLiteral("liste-%1.kontakt").arg(i));
        }
        bar.resize(300, 10);
        bar.show();
        QVERIFY(bar.rowCount() > 2);
        QCOMPARE(bar.height(), bar.heightForWidth(300));
        QCOMPARE(bar.currentIndex(), 0);

        QSignalSpy selected(&bar, &ui::WrappingTabBar::tabSelected);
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
