#pragma once

#include <QString>

class QPlainTextEdit;

namespace ui {

/// Texts from this many characters on are put into a text box in steps.
inline constexpr qsizetype kSteppedLoadThreshold = 4 * 1024 * 1024;

/// Replaces the text of box like setPlainText, with the undo history cleared. A large text
/// (from threshold characters on) goes in in quarters of that size, and between the steps
/// the windows repaint, so a list of millions of lines never blocks the program for seconds.
/// Input waits until the text is in; a wait cursor shows meanwhile.
void SetPlainTextInSteps(QPlainTextEdit& box, const QString& text,
                         qsizetype threshold = kSteppedLoadThreshold);

}  // namespace ui
