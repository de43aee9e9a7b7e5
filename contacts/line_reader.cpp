#include "contacts/line_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "contacts/file_descriptor.h"
#include "contacts/file_io.h"
#include "contacts/messages.h"
#include "contacts/user_error.h"

namespace contacts {
namespace {

// Splits pieces of a file into lines; a line cut by the end of a piece waits in carry_. Each
// line goes to onLine with its number as an editor shows it: once an LF has ended a line, only
// LF and CR LF start a new number (an editor shows a lone CR in such a list as a character,
// though it ends a line here); before that, in a list of CR breaks, each CR does.
template <typename OnLine>
class LineSplitter {
public:
    explicit LineSplitter(OnLine& onLine) : onLine_(onLine) {}

    /// How many bytes of the file are still to come, so that a very long line is given its room
    /// once instead of growing again and again.
    void SetRemaining(std::uint64_t remaining) { remaining_ = remaining; }

    void Feed(const char* p, const char* end) {
        if (crEndedPiece_ && p < end) {
            if (*p == '\n') {
                ++p;  // the LF of a CR LF split between two pieces
                sawLineFeed_ = true;
                ++number_;
            } else if (!sawLineFeed_) {
                ++number_;
            }
        }
        crEndedPiece_ = false;
        while (p < end) {
            const char* q = p;
            while (q < end && *q != '\r' && *q != '\n') {
                ++q;
            }
            if (q == end) {
                const auto piece = static_cast<std::size_t>(end - p);
                if (carry_.size() >= kLongLine && carry_.size() + piece > carry_.capacity()) {
                    carry_.reserve(
                        carry_.size() +
                        std::max<std::size_t>(piece, static_cast<std::size_t>(remaining_)));
                }
                carry_.append(p, end);
                return;
            }
            if (carry_.empty()) {
                onLine_(std::string_view(p, static_cast<std::size_t>(q - p)), number_);
            } else {
                carry_.append(p, q);
                onLine_(std::string_view(carry_), number_);
                carry_.clear();
            }
            if (*q == '\r' && q + 1 < end && q[1] == '\n') {
                ++q;
            } else if (*q == '\r' && q + 1 == end) {
                crEndedPiece_ = true;
            }
            if (*q == '\n') {
                sawLineFeed_ = true;
                ++number_;
            } else if (!crEndedPiece_ && !sawLineFeed_) {
                ++number_;
            }
            p = q + 1;
        }
    }

    // The end of the input: a last line without a break still counts.
    void Finish() {
        if (!carry_.empty()) {
            onLine_(std::string_view(carry_), number_);
            carry_.clear();
        }
    }

private:
    OnLine& onLine_;
    static constexpr std::size_t kLongLine = 1 << 20;
    std::string carry_;
    std::uint64_t remaining_ = 0;
    std::size_t number_ = 1;
    bool sawLineFeed_ = false;
    bool crEndedPiece_ = false;
};

template <typename OnLine>
int ReadLines(const std::string& path, const std::function<void()>& onOpened, OnLine& onLine,
              ListReading* reading, std::size_t pieceSize) {
    // Closed on every way out, a line callback that throws included.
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
    piece.resize(std::max<std::size_t>(pieceSize, 1));
    LineSplitter<OnLine> splitter(onLine);
    std::uint64_t offset = 0;
    char lastByte = '\n';  // the file's start counts as a line start
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(fd, piece.data(), piece.size());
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
        const char* begin = piece.data();
        const char* end = begin + got;
        if (reading != nullptr && reading->head.size() < kListHeadSize) {
            reading->head.append(begin, std::min<std::size_t>(kListHeadSize - reading->head.size(),
                                                              static_cast<std::size_t>(got)));
        }
        const auto* nul = static_cast<const char*>(std::memchr(begin, '\0', end - begin));
        splitter.SetRemaining(fileSize > offset ? fileSize - offset : 0);
        splitter.Feed(begin, nul != nullptr ? nul : end);
        if (nul != nullptr) {
            if (reading != nullptr) {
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
    static_cast<void>(file.close());
    if (error == 0) {
        splitter.Finish();
    }
    return error;
}

}  // namespace

int ReadListLines(const std::string& path, const std::function<void()>& onOpened,
                  const std::function<void(std::string_view)>& onLine, ListReading* reading,
                  std::size_t pieceSize) {
    auto unnumbered = [&onLine](std::string_view line, std::size_t) { onLine(line); };
    return ReadLines(path, onOpened, unnumbered, reading, pieceSize);
}

void ReadListLinesOrThrow(const std::string& path, const std::function<void()>& onOpened,
                          const std::function<void(std::string_view)>& onLine,
                          ListReading* reading) {
    if (ReadListLines(path, onOpened, onLine, reading) != 0) {
        throw UserError(messages::kCannotOpen, path);
    }
}

int ReadNumberedListLines(const std::string& path, const NumberedLine& onLine, ListReading* reading,
                          std::size_t pieceSize) {
    return ReadLines(
        path, [] {}, onLine, reading, pieceSize);
}

void ReadNumberedListLinesOrThrow(const std::string& path, const NumberedLine& onLine,
                                  ListReading* reading) {
    ReadNumberedListLinesOrThrow(
        path, [] {}, onLine, reading);
}

void ReadNumberedListLinesOrThrow(const std::string& path, const std::function<void()>& onOpened,
                                  const NumberedLine& onLine, ListReading* reading) {
    if (ReadLines(path, onOpened, onLine, reading, kListPieceSize) != 0) {
        throw UserError(messages::kCannotOpen, path);
    }
}

}  // namespace contacts
