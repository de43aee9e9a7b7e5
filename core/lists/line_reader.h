#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/text/line_splitter.h"

namespace core {

/// How much of a list is read at a time.
inline constexpr std::size_t kListPieceSize = 256 * 1024;

/// How many of a list's first bytes ListReading keeps.
inline constexpr std::size_t kListHeadSize = 64;

/// What reading a list as lines found besides its lines.
struct ListReading {
    std::uint64_t fileSize = 0;
    std::uint64_t nulOffset = UINT64_MAX;  // where the first NUL byte stopped the reading
    bool nulStartsLine = false;            // it stands at the start of a line
    std::string head;                      // the first kListHeadSize bytes of the file
};

/// A piece of a list as it is read, from begin to end, and how many bytes of the file were still
/// to come when it was read (remaining counts its own bytes).
using ListPieceSink =
    std::function<void(const char* begin, const char* end, std::uint64_t remaining)>;

/// Reads the regular file at path in pieces of pieceSize bytes and hands each to onPiece, up to
/// the first NUL byte: the piece that holds it ends there (and may be empty), and reading stops.
/// onOpened runs once the file is open, before the first piece. Returns 0, or the error number of
/// the step that failed (EISDIR for a folder, EINVAL for a file that is not regular).
int ReadListPieces(const std::string& path, const std::function<void()>& onOpened,
                   const ListPieceSink& onPiece, ListReading* reading = nullptr,
                   std::size_t pieceSize = kListPieceSize);

/// The lines of a list whose reader stops at the first NUL itself.
inline constexpr LineRules kListPieceLines = {
    .loneCrEndsLine = true, .nulEndsText = false, .ctrlZEndsText = false};

/// ReadNumberedListLines with onLine(line, number) called directly, not through a function
/// object: the path of every command that reads lists, where a call per line was a fifth of
/// the run.
template <typename OnLine>
int ForEachNumberedListLine(const std::string& path, const std::function<void()>& onOpened,
                            OnLine& onLine, ListReading* reading = nullptr,
                            std::size_t pieceSize = kListPieceSize) {
    LineSplitter<kListPieceLines, OnLine> splitter(onLine);
    const int error = ReadListPieces(
        path, onOpened,
        [&splitter](const char* begin, const char* end, std::uint64_t remaining) {
            splitter.SetRemaining(remaining);
            splitter.Feed(begin, end);
        },
        reading, pieceSize);
    if (error == 0) {
        splitter.Finish();
    }
    return error;
}

/// Reads the regular file at path as a list of lines in fixed-size pieces and hands each line
/// to onLine as soon as it is complete, by the rules of ForEachLine: a line ends at CR LF, a
/// lone CR or a lone LF, a break at the very end adds no empty line, and reading stops at the
/// first NUL byte. Memory stays at one piece plus the longest line. onOpened runs once the file
/// is open, before the first line. Returns 0, or the error number of the step that failed
/// (EISDIR for a folder, EINVAL for a file that is not regular).
int ReadListLines(const std::string& path, const std::function<void()>& onOpened,
                  const std::function<void(std::string_view)>& onLine,
                  ListReading* reading = nullptr, std::size_t pieceSize = kListPieceSize);

/// A line of a list and its number as an editor shows it, counted from 1.
using NumberedLine = std::function<void(std::string_view line, std::size_t number)>;

/// ReadListLines for messages that name lines: the lines are the same, and each comes with its
/// number as an editor shows it. Once an LF has ended a line, only LF and CR LF start a new
/// number, so the lines a lone CR splits share one (an editor shows that CR as a character);
/// in a list whose breaks are CRs alone, each CR starts one.
int ReadNumberedListLines(const std::string& path, const NumberedLine& onLine,
                          ListReading* reading = nullptr, std::size_t pieceSize = kListPieceSize);

/// Throws "Datei %s kann nicht geöffnet werden" when a reading of the list at path ended with
/// the error number error (not 0).
void RequireListRead(int error, const std::string& path);

/// ReadNumberedListLines that fails with "Datei %s kann nicht geöffnet werden".
void ReadNumberedListLinesOrThrow(const std::string& path, const NumberedLine& onLine,
                                  ListReading* reading = nullptr);

/// The same, with onOpened run once the file is open, before the first line.
void ReadNumberedListLinesOrThrow(const std::string& path, const std::function<void()>& onOpened,
                                  const NumberedLine& onLine, ListReading* reading = nullptr);

}  // namespace core
