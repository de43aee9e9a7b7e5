// The mbox reader: separators found with one search over each block, header blocks copied
// out, bodies never held.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/fast/mbox_separator_scan.h"
#include "core/files/file_descriptor.h"
#include "core/files/file_failure.h"
#include "core/files/file_io.h"
#include "core/messages.h"
#include "core/sources/header_fields.h"
#include "core/sources/sent_mail.h"
#include "core/sources/sent_mail_tally.h"
#include "core/user_error.h"

namespace core {
namespace {

constexpr std::size_t kBlock = std::size_t{128} << 10;  // within the L2 cache, like cat's
// The most bytes of one message's header block that are read; a longer one is skipped.
constexpr std::size_t kMaxHeaderBlock = std::size_t{8} << 20;
constexpr std::string_view kSeparator = "From ";
// The bytes kept before the reading position, so that the separator search can look back at
// the line before.
constexpr std::size_t kHistory = 3;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True for a "From " line that carries a time of day ("From sender Mon Jan  5 09:12:00 2026"),
// as every mbox writer puts it; a body line that merely starts with "From" rarely does.
bool HasTimeOfDay(std::string_view line) {
    for (std::size_t i = 1; i + 2 < line.size(); ++i) {
        if (line[i] == ':' && IsDigit(line[i - 1]) && IsDigit(line[i + 1]) &&
            IsDigit(line[i + 2])) {
            return true;
        }
    }
    return false;
}

bool IsHeaderFieldLine(std::string_view line) {
    const std::size_t colon = line.find(':');
    return colon != std::string_view::npos && IsFieldNameText(line.substr(0, colon));
}

std::string_view WithoutCr(std::string_view line) {
    return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

class MboxReader {
public:
    MboxReader(int fd, const std::string& path, SentMailTally& tally)
        : fd_(fd), path_(path), tally_(tally), buffer_(kBlock) {
        // The file starts after an empty line, as every later separator does.
        std::fill_n(buffer_.begin(), kHistory, '\n');
        end_ = pos_ = kHistory;
    }

    void Read() {
        Refill(0);
        if (end_ == kHistory) {
            return;  // an empty file: an empty folder
        }
        if (std::string_view(buffer_.data() + kHistory, end_ - kHistory)
                .substr(0, kSeparator.size()) != kSeparator) {
            throw UserError(messages::sent::kNotMbox, path_);
        }
        bool atSeparator = FindSeparator(true);
        while (atSeparator) {
            pos_ = LineEnd(pos_);  // past the separator line
            ++number_;
            const HeaderEnd end = ReadHeaderBlock();
            const MessagePlace place{{}, number_};
            if (end == HeaderEnd::TooLarge) {
                tally_.Skip(SentSkip::HeaderTooLarge, place);
            } else {
                tally_.AddMessage(header_, {}, place);
            }
            atSeparator = end == HeaderEnd::Separator || FindSeparator(false);
        }
    }

private:
    enum class HeaderEnd { EmptyLine, Separator, TooLarge, EndOfFile };

    // Moves the bytes from keepFrom to the front and reads more behind them; every index into
    // the buffer moves with them. False when nothing more came: the end of the file, or no room.
    bool Refill(std::size_t keepFrom) {
        std::memmove(buffer_.data(), buffer_.data() + keepFrom, end_ - keepFrom);
        end_ -= keepFrom;
        pos_ -= std::min(pos_, keepFrom);
        shift_ = keepFrom;
        if (eof_ || end_ == buffer_.size()) {
            return false;
        }
        ssize_t count;
        do {
            count = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        } while (count < 0 && errno == EINTR);
        if (count < 0) {
            throw FileError({FileFailure::Step::Read, errno, path_});
        }
        eof_ = count == 0;
        end_ += static_cast<std::size_t>(count);
        return count > 0;
    }

    // Where the line that starts at start ends, past its LF (the buffer's end for a line the
    // buffer does not hold whole).
    std::size_t LineEnd(std::size_t start) const {
        const void* lf = std::memchr(buffer_.data() + start, '\n', end_ - start);
        return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.data()) + 1
                  : end_;
    }

    // Puts pos_ on the next separator line, held whole in the buffer: a "From " line after an
    // empty line, carrying a time of day (the first line of the file need not). False at the
    // end of the file.
    bool FindSeparator(bool firstLine) {
        std::size_t from = pos_ - 1;  // the LF before pos_, and the history before it
        while (true) {
            const char* hit = FindFromAfterEmptyLine(buffer_.data() + from, buffer_.data() + end_);
            if (hit == nullptr) {
                if (eof_) {
                    pos_ = end_;
                    return false;
                }
                // The last bytes were not searched: a hit there would reach past the buffer.
                constexpr std::size_t kUnsearched = 5;
                Refill(end_ - std::min(end_, kHistory + kUnsearched));
                from = kHistory;
                continue;
            }
            const auto lf =
                static_cast<std::size_t>(static_cast<const char*>(hit) - buffer_.data());
            const std::size_t start = lf + 1;
            const void* lineEnd = std::memchr(buffer_.data() + start, '\n', end_ - start);
            if (lineEnd == nullptr && !eof_) {
                const std::size_t keepFrom = lf - std::min(lf, kHistory - 1);
                if (Refill(keepFrom) || eof_) {
                    from = lf - shift_;
                    continue;
                }
                from = lf - shift_ + 1;  // a line longer than the buffer is no separator
                continue;
            }
            const std::size_t stop =
                lineEnd
                    ? static_cast<std::size_t>(static_cast<const char*>(lineEnd) - buffer_.data())
                    : end_;
            const std::string_view line(buffer_.data() + start, stop - start);
            if ((firstLine && start == kHistory) || HasTimeOfDay(line)) {
                pos_ = start;
                return true;
            }
            from = start;
        }
    }

    // Copies the header block from pos_ into header_, up to and past its empty line, or up to a
    // separator line (a message without a body), or the end of the file.
    HeaderEnd ReadHeaderBlock() {
        header_.clear();
        while (true) {
            const void* lf = std::memchr(buffer_.data() + pos_, '\n', end_ - pos_);
            if (lf == nullptr && !eof_) {
                if (Refill(pos_ - std::min(pos_, kHistory)) || eof_) {
                    continue;
                }
                if (buffer_.size() >= kMaxHeaderBlock) {
                    return HeaderEnd::TooLarge;
                }
                buffer_.resize(buffer_.size() * 2);  // one header line longer than a block
                continue;
            }
            const std::size_t stop =
                lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.data()) : end_;
            const std::string_view line =
                WithoutCr(std::string_view(buffer_.data() + pos_, stop - pos_));
            if (line.empty()) {
                pos_ = lf ? stop + 1 : end_;
                return lf ? HeaderEnd::EmptyLine : HeaderEnd::EndOfFile;
            }
            if (!header_.empty() && line.substr(0, kSeparator.size()) == kSeparator &&
                HasTimeOfDay(line)) {
                return HeaderEnd::Separator;
            }
            if (header_.size() + line.size() >= kMaxHeaderBlock) {
                return HeaderEnd::TooLarge;
            }
            header_ += line;
            header_ += '\n';
            pos_ = lf ? stop + 1 : end_;
        }
    }

    int fd_;
    const std::string& path_;
    SentMailTally& tally_;
    std::vector<char> buffer_;
    std::size_t end_ = 0;    // the bytes held end here
    std::size_t pos_ = 0;    // the reading position, at the start of a line
    std::size_t shift_ = 0;  // how far the last refill moved the bytes
    bool eof_ = false;
    std::size_t number_ = 0;
    std::string header_;
};

}  // namespace

bool LooksLikeMbox(std::string_view head) {
    if (head.substr(0, kSeparator.size()) != kSeparator) {
        return false;
    }
    const std::size_t firstEnd = head.find('\n');
    if (firstEnd == std::string_view::npos) {
        return true;  // too short a head to tell more
    }
    if (HasTimeOfDay(head.substr(0, firstEnd))) {
        return true;
    }
    const std::string_view rest = head.substr(firstEnd + 1);
    return IsHeaderFieldLine(WithoutCr(rest.substr(0, rest.find('\n'))));
}

SentMailReading ReadSentMbox(const std::string& path, const SentMailOptions& options) {
    SentMailTally tally(options);
    FileDescriptor file;
    if (const auto failure = OpenFileForReading(path, file)) {
        // A FIFO, device or folder is named as the other kinds name it, not by an error number.
        if (failure->error == EINVAL || failure->error == EISDIR) {
            throw UserError(messages::kNotRegularFile, path);
        }
        throw FileError(*failure);
    }
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    MboxReader(file.get(), path, tally).Read();
    return std::move(tally).Finish();
}

}  // namespace core
