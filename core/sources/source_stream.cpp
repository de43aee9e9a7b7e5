/*
 * Reads a source from a file descriptor or from memory in blocks, turns UTF-16 into UTF-8 on the
 * way, and cuts the text into numbered lines. SourceStream::Next judges the encoding on the first
 * block, which NextRaw fetches, and sends UTF-16 blocks through Converted. SourceLines::Next draws
 * on these blocks through Refill and joins lines that cross them. Blocks and lines are views into
 * reused buffers, so use or copy each before asking for the next.
 */
#include "core/sources/source_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/files/file_failure.h"

namespace core {
namespace {

// The first read takes at least this much, enough for DetectUtf16 to judge.
constexpr std::size_t kFirstRead = 4096;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

}  // namespace

// A block of 0 would read nothing and look like the end of the source, so it is at least 1.
SourceStream::SourceStream(int fd, std::string path, std::size_t block)
    : fd_(fd), path_(std::move(path)), block_(std::max<std::size_t>(block, 1)) {}

SourceStream::SourceStream(std::string_view bytes, std::size_t block)
    : memory_(bytes), block_(std::max<std::size_t>(block, 1)) {}

void SourceStream::Rewind() {
    // Seeking comes first, so a failure, as on a pipe, leaves the state as it was. bytesRead_ is
    // not reset and adds up over all passes.
    if (fd_ >= 0 && ::lseek(fd_, 0, SEEK_SET) < 0) {
        throw InOutError({FileFailure::Step::Read, errno, path_});
    }
    memoryAt_ = 0;
    pending_.clear();
    order_ = Utf16Order::None;
    started_ = false;
    ended_ = false;
}

std::string_view SourceStream::NextRaw() {
    const std::size_t want = started_ ? block_ : std::max(block_, kFirstRead);
    if (fd_ < 0) {
        const std::string_view raw = memory_.substr(std::min(memoryAt_, memory_.size()), want);
        memoryAt_ += raw.size();
        bytesRead_ += raw.size();
        return raw;
    }
    buffer_.resize(want);
    std::size_t filled = 0;
    // The first block is filled whole, so the UTF-16 test sees enough of the start.
    while (filled < want && (filled == 0 || !started_)) {
        // Later blocks may be short, as one successful read is enough for them. An empty result
        // therefore means the end.
        const ssize_t got = ::read(fd_, buffer_.data() + filled, want - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw InOutError({FileFailure::Step::Read, errno, path_});
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    bytesRead_ += filled;
    return std::string_view(buffer_.data(), filled);
}

std::string_view SourceStream::Converted(std::string_view raw) {
    converted_ = std::move(pending_);
    converted_.append(raw);
    pending_.clear();
    // Clearing the lowest bit rounds down to whole units: of 5 bytes, 4 are converted and 1 waits
    // in pending_.
    std::size_t whole = converted_.size() & ~std::size_t{1};
    if (!raw.empty() && whole >= 2 &&
        IsHighSurrogate(std::string_view(converted_).substr(whole - 2), order_)) {
        whole -= 2;  // its low surrogate comes with the next block
    }
    // An empty raw marks the end, where nothing may be held back any more.
    if (!raw.empty()) {
        pending_ = converted_.substr(whole);
    }
    // The units are copied out because converted_ becomes the output; oddEnd is taken before its
    // size is lost.
    std::string units = converted_.substr(0, whole);
    const bool oddEnd = raw.empty() && converted_.size() % 2 != 0;
    converted_.clear();
    AppendUtf16AsUtf8(units, order_, converted_);
    if (oddEnd) {
        // A last byte without its partner becomes U+FFFD, the replacement character.
        converted_ += "\xEF\xBF\xBD";
    }
    return converted_;
}

std::string_view SourceStream::Next() {
    if (ended_) {
        return {};
    }
    std::string_view raw = NextRaw();
    if (!started_) {
        // Set only after NextRaw, which uses it to recognise the first block.
        started_ = true;
        order_ = DetectUtf16(raw);
        // UTF-16 may be detected without a byte order mark, so two bytes are removed only if they
        // are one.
        if (order_ != Utf16Order::None &&
            (raw.starts_with("\xFF\xFE") || raw.starts_with("\xFE\xFF"))) {
            raw.remove_prefix(2);
        } else if (order_ == Utf16Order::None && raw.starts_with(kUtf8Mark)) {
            raw.remove_prefix(kUtf8Mark.size());
        }
    }
    if (order_ == Utf16Order::None) {
        // A source of nothing but a mark also ends here: the first block is filled as far as
        // possible, so nothing can follow.
        ended_ = raw.empty();
        return raw;
    }
    while (true) {
        const bool atEnd = raw.empty();
        // Called with an empty block at the end as well, to flush what pending_ still holds.
        const std::string_view text = Converted(raw);
        if (atEnd) {
            ended_ = true;
            return text;
        }
        if (!text.empty()) {
            return text;
        }
        raw = NextRaw();  // a block of one cut unit gave no text yet
    }
}

SourceLines::SourceLines(SourceStream& stream, std::size_t mostBytes)
    : stream_(stream), mostBytes_(mostBytes) {}

bool SourceLines::Refill() {
    block_ = stream_.Next();
    at_ = 0;
    // The CR that closed the last block already ended its line; this LF belongs to the same break
    // and would otherwise give an empty line.
    if (crPending_ && !block_.empty() && block_[0] == '\n') {
        at_ = 1;
    }
    crPending_ = false;
    return !block_.empty();
}

bool SourceLines::Next(SourceLine& line) {
    held_.clear();
    bool cut = false;
    bool started = false;  // bytes of this line were seen, in an earlier block
    while (true) {
        // A loop, since a block holding only that LF is used up at once.
        while (at_ >= block_.size()) {
            if (!Refill()) {
                // Text after the last break is still a line, but a source that ends with a break
                // gets no empty line after it.
                if (!started) {
                    return false;
                }
                line = {held_, ++number_, cut};
                return true;
            }
        }
        const char* from = block_.data() + at_;
        const std::size_t left = block_.size() - at_;
        const void* lf = std::memchr(from, '\n', left);
        // The CR is sought only before the LF, so the earlier break wins.
        const void* cr = std::memchr(from, '\r', lf ? static_cast<std::size_t>(
                                                          static_cast<const char*>(lf) - from)
                                                    : left);
        const char* end = static_cast<const char*>(cr ? cr : lf);
        const std::size_t length = end ? static_cast<std::size_t>(end - from) : left;
        const std::string_view piece(from, length);
        if (!end) {
            started = true;
            // With mostBytes_ 10 and 8 bytes held, a piece of 5 adds 2 and sets cut. The rest is
            // read past without being stored, which bounds memory for a line of any length.
            const std::size_t room = mostBytes_ - std::min(mostBytes_, held_.size());
            cut = cut || piece.size() > room;
            held_.append(piece.substr(0, room));
            at_ = block_.size();
            continue;
        }
        at_ += length + 1;
        if (*end == '\r') {
            if (at_ < block_.size() && block_[at_] == '\n') {
                ++at_;
            } else if (at_ >= block_.size()) {
                // Whether an LF follows shows only in the next block.
                crPending_ = true;
            }
        }
        if (!started && length <= mostBytes_) {
            line = {piece, ++number_, false};  // the usual line, read where it lies
            return true;
        }
        // Also reached by a line that lies within one block but is longer than mostBytes_; held_
        // is then empty and takes its first mostBytes_ bytes.
        const std::size_t room = mostBytes_ - std::min(mostBytes_, held_.size());
        cut = cut || piece.size() > room;
        held_.append(piece.substr(0, room));
        line = {held_, ++number_, cut};
        return true;
    }
}

}  // namespace core
