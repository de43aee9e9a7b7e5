#pragma once

#include <QtGlobal>
#include <string_view>

#include "core/files/file_content.h"

class QPlainTextEdit;

namespace ui {

/// Lines of a shown file that make up one paragraph of its box.
inline constexpr int kLinesPerViewParagraph = 64;

/// Replaces the text of a box that shows a file and never gives its text back, with the undo
/// history cleared. The file's bytes are read as one text: up to the first NUL, every line end
/// as a line break, each line decoded on its own like every text (a whitelist gathers lists
/// of both encodings). They go in in pieces of about pieceBytes, and their lines are held
/// together in paragraphs of kLinesPerViewParagraph by line separators (U+2028), which the
/// box lays out, and copies out, as line breaks: a million one-line paragraphs take seconds
/// to build and paint, a few thousand a blink.
void ShowFileText(QPlainTextEdit& box, std::string_view fileBytes,
                  qsizetype pieceBytes = qsizetype{1} << 20);

/// The same for a file's content still in memory (a whitelist just written or found
/// unchanged), so that it is not read back; its pieces end at line ends.
void ShowFileText(QPlainTextEdit& box, const core::FileContent& content);

}  // namespace ui
