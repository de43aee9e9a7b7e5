/*
 * Serves one content, held either as a whole view or as a list of lines, for writing, comparing
 * and reading line by line; joinsLines_ tells which of the two it is. The total size is counted
 * when the content is made, so a comparison can fail on length alone. Comparing and the short
 * ForEachPiece both end in the ForEachPiece that takes a buffer, where the joining is done.
 */
#include "core/files/file_content.h"

#include <string>

#include "core/text/line_format.h"

namespace core {
namespace {

constexpr std::size_t kPieceSize = std::size_t{1} << 20;

}  // namespace

FileContent FileContent::LinesWithCrLf(std::span<const std::string_view> lines) {
    FileContent content;
    content.lines_ = lines;
    content.joinsLines_ = true;
    for (const std::string_view line : lines) {
        content.size_ += line.size() + kCrLf.size();
    }
    return content;
}

std::string FileContent::PieceBuffer() const {
    std::string buffer;
    if (joinsLines_) {
        // The extra CR LF is for a line that fills the piece exactly: 1048570 bytes held plus a
        // line of 6 pass the size check below, and the line's CR LF brings the piece to 1048578.
        buffer.reserve(kPieceSize + kCrLf.size());
    }
    return buffer;
}

int FileContent::ForEachPiece(const std::function<int(std::string_view)>& write) const {
    std::string buffer = PieceBuffer();
    return ForEachPiece(write, buffer);
}

int FileContent::ForEachPiece(const std::function<int(std::string_view)>& write,
                              std::string& piece) const {
    if (!joinsLines_) {
        return whole_.empty() ? 0 : write(whole_);
    }
    piece.clear();
    const auto flush = [&write, &piece] {
        const int result = piece.empty() ? 0 : write(piece);
        piece.clear();
        return result;
    };
    for (const std::string_view line : lines_) {
        if (line.size() >= kPieceSize) {
            // A line this long goes as it is, without a copy.
            if (const int result = flush(); result != 0) {
                return result;
            }
            if (const int result = write(line); result != 0) {
                return result;
            }
            // The long line's CR LF opens the next piece and goes out with the lines after it, or
            // with the last flush.
            piece += kCrLf;
            continue;
        }
        if (piece.size() + line.size() > kPieceSize) {
            if (const int result = flush(); result != 0) {
                return result;
            }
        }
        AppendLine(piece, line);
    }
    return flush();
}

void FileContent::ForEachLine(const std::function<void(std::string_view)>& onLine) const {
    if (!joinsLines_) {
        core::ForEachLine(whole_, onLine);
        return;
    }
    for (const std::string_view line : lines_) {
        onLine(line);
    }
}

bool FileContent::operator==(std::string_view bytes) const {
    if (bytes.size() != size_) {
        return false;
    }
    std::size_t at = 0;
    return ForEachPiece([&](std::string_view piece) {
               // The sizes are equal and the pieces add up to size_, so at never passes the end
               // and substr cannot throw.
               const bool same = bytes.substr(at, piece.size()) == piece;
               at += piece.size();
               return same ? 0 : 1;
           }) == 0;
}

}  // namespace core
