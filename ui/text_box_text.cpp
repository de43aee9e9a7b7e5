#include "ui/text_box_text.h"

#include <QPlainTextEdit>
#include <QTextBlock>

#include "ui/stepped_text_load.h"

namespace ui {
namespace {

// The user state of a block that a U+2029 of the file ended.
constexpr int kEndsInParagraphSeparator = 2029;
// Set on a document holding such blocks, so that other texts keep the fast way out.
constexpr const char* kHasParagraphSeparators = "greylistParagraphSeparators";

}  // namespace

void LoadBoxText(QPlainTextEdit& box, const QString& text) {
    SetPlainTextInSteps(box, text);
    QTextDocument* document = box.document();
    const bool marked = text.contains(QChar::ParagraphSeparator);
    document->setProperty(kHasParagraphSeparators, marked);
    if (!marked) {
        return;
    }
    QTextBlock block = document->begin();
    for (const QChar c : text) {
        if (c == u'\n' || c == QChar::ParagraphSeparator) {
            block.setUserState(c == QChar::ParagraphSeparator ? kEndsInParagraphSeparator : -1);
            block = block.next();
        }
    }
}

QString BoxText(const QPlainTextEdit& box) {
    const QTextDocument* document = box.document();
    QString text = document->toRawText();
    if (!document->property(kHasParagraphSeparators).toBool()) {
        text.replace(QChar::ParagraphSeparator, u'\n');  // the raw text's block breaks
        return text;
    }
    text.clear();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        text += block.text();
        if (block.next().isValid()) {
            text += block.userState() == kEndsInParagraphSeparator ? QChar::ParagraphSeparator
                                                                   : QChar(u'\n');
        }
    }
    return text;
}

}  // namespace ui
