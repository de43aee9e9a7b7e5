#include "ui/stepped_text_load.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>

namespace ui {

void SetPlainTextInSteps(QPlainTextEdit& box, const QString& text, qsizetype threshold) {
    if (text.size() < threshold) {
        box.setPlainText(text);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QTextDocument* document = box.document();
    document->setUndoRedoEnabled(false);
    box.clear();
    QTextCursor cursor(document);
    // A quarter of the threshold keeps each step well below a second on a slow machine.
    const qsizetype stepSize = std::max<qsizetype>(1, threshold / 4);
    for (qsizetype at = 0; at < text.size();) {
        qsizetype step = std::min(stepSize, text.size() - at);
        if (text.at(at + step - 1).isHighSurrogate() && at + step < text.size()) {
            ++step;  // keep a surrogate pair in one piece
        }
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text.mid(at, step));
        at += step;
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    document->setUndoRedoEnabled(true);
    box.moveCursor(QTextCursor::Start);
    QApplication::restoreOverrideCursor();
}

}  // namespace ui
