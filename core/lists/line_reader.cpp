/*
 * Reads a list file piece by piece and hands out its lines with their numbers. ReadListPieces
 * holds the read loop; the other readers reach it through ForEachNumberedListLine and differ in
 * whether the caller gets the number and whether a failure is returned or thrown. Lines are
 * delivered while reading goes on, so an error can follow lines the caller has already handled.
 */
#include "core/lists/line_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/files/file_descriptor.h"
#include "core/files/file_failure.h"
#include "core/files/file_io.h"

namespace core {

int ReadListPieces(const std::string& path, const std::function<void()>& onOpened,
                   const ListPieceSink& onPiece, ListReading* reading, std::size_t pieceSize) {
    // Closed on every way out, a piece callback that throws included.
    FileDescriptor file;
    if (const int error = OpenRegularFile(path, file); error != 0) {
        return error;
    }
    const int fd = file.get();
    struct stat opened {};
    const std::uint64_t fileSize =
        ::fstat(fd, &opened) == 0 ? static_cast<std::uint64_t>(opened.st_size) : 0;
    onOpened();
    // One buffer per thread, kept between lists: a fresh one would cost page faults every time.
    thread_local std::vector<char> piece;
    // A size of 0 would make read return 0, which looks like the end of the file, so at least one
    // byte is asked for.
    piece.resize(std::max<std::size_t>(pieceSize, 1));
    std::uint64_t offset = 0;
    char lastByte = '\n';  // the file's start counts as a line start
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(fd, piece.data(), piece.size());
        // A signal interrupted the read before it got data; this is no failure of the file.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            error = errno;
            break;
        }
        if (got == 0) {
            break;
        }
        // These pointers lead into the buffer that all readings on this thread share, so a sink
        // must neither keep them nor start another list reading.
        const char* begin = piece.data();
        const char* end = begin + got;
        // Filled across pieces when they are short: pieces of 40 bytes give 40, then 24. It is
        // appended to, so the caller passes an empty head, and it may hold bytes beyond the NUL.
        if (reading != nullptr && reading->head.size() < kListHeadSize) {
            reading->head.append(begin, std::min<std::size_t>(kListHeadSize - reading->head.size(),
                                                              static_cast<std::size_t>(got)));
        }
        const auto* nul =
            static_cast<const char*>(std::memchr(begin, '\0', static_cast<std::size_t>(got)));
        // A file of 600 KiB read in full default pieces reports 600, 344 and 88 KiB. If the file
        // grew after it was opened, the count stays at 0 instead of wrapping.
        onPiece(begin, nul != nullptr ? nul : end, fileSize > offset ? fileSize - offset : 0);
        if (nul != nullptr) {
            if (reading != nullptr) {
                // When the NUL is the first byte of a piece, the byte before it belongs to the
                // previous piece and is found in lastByte.
                const char before = nul > begin ? nul[-1] : lastByte;
                reading->nulOffset = offset + static_cast<std::uint64_t>(nul - begin);
                reading->nulStartsLine = before == '\r' || before == '\n';
            }
            break;  // the rest of the file is never read: a sparse file of zeros costs nothing
        }
        lastByte = end[-1];
        offset += static_cast<std::uint64_t>(got);
    }
    if (reading != nullptr) {
        struct stat info {};
        reading->fileSize =
            ::fstat(fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : offset;
    }
    // Nothing was written, so a failed close must not turn a complete reading into an error.
    static_cast<void>(file.close());
    return error;
}

int ReadListLines(const std::string& path, const std::function<void()>& onOpened,
                  const std::function<void(std::string_view)>& onLine, ListReading* reading,
                  std::size_t pieceSize) {
    // Named because the template takes its callback by non-const reference, which a temporary
    // lambda cannot bind to.
    auto unnumbered = [&onLine](std::string_view line, std::size_t) { onLine(line); };
    return ForEachNumberedListLine(path, onOpened, unnumbered, reading, pieceSize);
}

int ReadNumberedListLines(const std::string& path, const NumberedLine& onLine, ListReading* reading,
                          std::size_t pieceSize) {
    return ForEachNumberedListLine(
        path, [] {}, onLine, reading, pieceSize);
}

void ReadNumberedListLinesOrThrow(const std::string& path, const NumberedLine& onLine,
                                  ListReading* reading) {
    ReadNumberedListLinesOrThrow(
        path, [] {}, onLine, reading);
}

void ReadNumberedListLinesOrThrow(const std::string& path, const std::function<void()>& onOpened,
                                  const NumberedLine& onLine, ListReading* reading) {
    RequireListRead(ForEachNumberedListLine(path, onOpened, onLine, reading), path);
}

void RequireListRead(int error, const std::string& path) {
    if (error != 0) {
        // Asked again only to say why: a refused link is named with its owner.
        FileDescriptor again;
        // The second failure is used only if it has the same number; if the file opens by now or
        // fails differently, the original error is thrown as a failed open.
        const std::optional<FileFailure> why = OpenFileForReading(path, again);
        throw FileError(why && why->error == error ? *why
                                                   : FileFailure{FileFailure::Step::Open, error, path});
    }
}

}  // namespace core
