#pragma once

#include <QString>

class QPlainTextEdit;

namespace ui {

/// Puts a file's text into a text box (in steps when it is large) so that every character of it
/// stays what it is: the box turns U+2029 into a paragraph break, which is marked here so that
/// BoxText gives the U+2029 back instead of a line break.
void LoadBoxText(QPlainTextEdit& box, const QString& text);

/// The characters in the box: each line break as "\n", U+2028 and a loaded U+2029 as themselves.
QString BoxText(const QPlainTextEdit& box);

}  // namespace ui
