#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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

/// ReadNumberedListLines that fails with "Datei %s kann nicht geöffnet werden".
void ReadNumberedListLinesOrThrow(const std::string& path, const NumberedLine& onLine,
                                  ListReading* reading = nullptr);

/// The same, with onOpened run once the file is open, before the first line.
void ReadNumberedListLinesOrThrow(const std::string& path, const std::function<void()>& onOpened,
                                  const NumberedLine& onLine, ListReading* reading = nullptr);

}  // namespace core
