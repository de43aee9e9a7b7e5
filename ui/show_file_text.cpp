#include "ui/show_file_text.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>

#include "core/text/line_format.h"
#include "core/text/text_codec.h"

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
    if (core::IsAscii(piece)) {
        decoded.assign(piece.begin(), piece.end());
        return;
    }
    if (core::DecodeIfUtf8(piece, decoded)) {
        return;  // then every line is valid UTF-8 too
    }
    decoded.clear();
    while (!piece.empty()) {
        const std::size_t end = std::min(piece.find('\n'), piece.size() - 1) + 1;
        core::DecodeDetected(piece.substr(0, end), line);
        decoded += line;
        piece.remove_prefix(end);
    }
}

// Builds the document of a box that shows a file, from pieces of whole lines. The text goes
// into a document of its own, which the box takes when it is full: into the box's document,
// every piece would be laid out and announced.
class ViewDocument {
public:
    explicit ViewDocument(QPlainTextEdit& box)
        : box_(box), document_(new QTextDocument(&box)), cursor_(document_) {
        document_->setDefaultFont(box.document()->defaultFont());
        document_->setDefaultTextOption(box.document()->defaultTextOption());
        document_->setUndoRedoEnabled(false);
    }

    void Add(std::string_view lines) {
        core::TextWithLineBreaks(lines, "\n", normalized_);
        DecodeEachLine(normalized_, decoded_, line_);
        piece_.resize(static_cast<qsizetype>(decoded_.size()));
        QChar* out = piece_.data();
        for (const char16_t c : decoded_) {
            if (c == u'\n' && ++linesInParagraph_ < kLinesPerViewParagraph) {
                *out++ = QChar::LineSeparator;
                continue;
            }
            if (c == u'\n') {
                linesInParagraph_ = 0;
            }
            *out++ = QChar(c);
        }
        piece_.resize(out - piece_.data());
        cursor_.insertText(piece_);
    }

    // Hands the document to the box.
    void Show() {
        document_->setUndoRedoEnabled(true);
        document_->setDocumentLayout(new QPlainTextDocumentLayout(document_));
        // The box deletes its own first document; one made here for the text before goes here.
        QTextDocument* previous = box_.document();
        const bool madeHere = previous->parent() == &box_;
        box_.setDocument(document_);
        if (madeHere) {
            delete previous;
        }
        box_.moveCursor(QTextCursor::Start);
    }

private:
    QPlainTextEdit& box_;
    QTextDocument* document_;
    QTextCursor cursor_;
    // Buffers kept from piece to piece: fresh ones would cost a page fault every few KB.
    std::string normalized_;
    std::u16string decoded_;
    std::u16string line_;
    QString piece_;
    int linesInParagraph_ = 0;
};

}  // namespace

void ShowFileText(QPlainTextEdit& box, std::string_view fileBytes, qsizetype pieceBytes) {
    const std::string_view bytes = core::UpToFirstNul(fileBytes);
    ViewDocument document(box);
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = PieceEnd(bytes, at, static_cast<std::size_t>(pieceBytes));
        document.Add(bytes.substr(at, end - at));
        at = end;
    }
    document.Show();
}

void ShowFileText(QPlainTextEdit& box, const core::FileContent& content) {
    ViewDocument document(box);
    content.ForEachPiece([&document](std::string_view piece) {
        document.Add(piece);
        return 0;
    });
    document.Show();
}

}  // namespace ui
