#include "ui/view_text.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>

#include "contacts/line_format.h"
#include "contacts/text_codec.h"

namespace ui {
namespace {

// Where a piece from at ends: after the first line end from at + size on, so that no CR LF and
// no character is cut in two.
std::size_t PieceEnd(std::string_view bytes, std::size_t at, std::size_t size) {
    const std::size_t lineEnd = bytes.find_first_of("\r\n", std::min(bytes.size(), at + size));
    if (lineEnd == std::string_view::npos) {
        return bytes.size();
    }
    const bool crLf =
        bytes[lineEnd] == '\r' && lineEnd + 1 < bytes.size() && bytes[lineEnd + 1] == '\n';
    return lineEnd + (crLf ? 2 : 1);
}

// Decodes a piece of whole lines, each line on its own: a file put together from lists in
// different encodings shows every line right.
void DecodeEachLine(std::string_view piece, std::u16string& decoded, std::u16string& line) {
    if (contacts::IsAscii(piece)) {
        decoded.assign(piece.begin(), piece.end());
        return;
    }
    if (contacts::DecodeIfUtf8(piece, decoded)) {
        return;  // then every line is valid UTF-8 too
    }
    decoded.clear();
    while (!piece.empty()) {
        const std::size_t end = std::min(piece.find('\n'), piece.size() - 1) + 1;
        contacts::DecodeDetected(piece.substr(0, end), line);
        decoded += line;
        piece.remove_prefix(end);
    }
}

}  // namespace

void ShowFileText(QPlainTextEdit& box, std::string_view fileBytes, qsizetype pieceBytes) {
    const std::string_view bytes = contacts::UpToFirstNul(fileBytes);
    // The text goes into a document of its own, which the box takes when it is full: into the
    // box's document, every piece would be laid out and announced.
    QTextDocument* previous = box.document();
    auto* document = new QTextDocument(&box);
    document->setDefaultFont(previous->defaultFont());
    document->setDefaultTextOption(previous->defaultTextOption());
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    // Buffers kept from piece to piece: fresh ones would cost a page fault every few KB.
    std::string normalized;
    std::u16string decoded;
    std::u16string line;
    QString piece;
    int linesInParagraph = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = PieceEnd(bytes, at, static_cast<std::size_t>(pieceBytes));
        contacts::NormalizeText(bytes.substr(at, end - at), normalized);
        DecodeEachLine(normalized, decoded, line);
        piece.resize(static_cast<qsizetype>(decoded.size()));
        QChar* out = piece.data();
        for (const char16_t c : decoded) {
            if (c == u'\r') {
                continue;  // a CR LF is one line break
            }
            if (c == u'\n' && ++linesInParagraph < kLinesPerViewParagraph) {
                *out++ = QChar::LineSeparator;
                continue;
            }
            if (c == u'\n') {
                linesInParagraph = 0;
            }
            *out++ = QChar(c);
        }
        piece.resize(out - piece.data());
        cursor.insertText(piece);
        at = end;
    }
    document->setUndoRedoEnabled(true);
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    // The box deletes its own first document; one made here for the text before goes here.
    const bool madeHere = previous->parent() == &box;
    box.setDocument(document);
    if (madeHere) {
        delete previous;
    }
    box.moveCursor(QTextCursor::Start);
}

}  // namespace ui
