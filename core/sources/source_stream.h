#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/sources/source_text.h"

namespace core {

/// An outside source read a block at a time, as its reader parses it (see SourceBytes): a
/// UTF-16 source, told by its first block, converted to UTF-8, a UTF-8 byte-order mark dropped,
/// anything else the bytes as they are. Memory holds one block, whatever the source's size.
class SourceStream {
public:
    static constexpr std::size_t kBlock = std::size_t{128} << 10;

    /// A regular file open for reading at fd, read from its start; path names it in errors.
    SourceStream(int fd, std::string path, std::size_t block = kBlock);
    /// Bytes the caller keeps while the stream lives.
    explicit SourceStream(std::string_view bytes, std::size_t block = kBlock);

    /// The next block of text, empty at the end; a failed read throws core::UserError.
    std::string_view Next();
    /// Back to the source's start, for a reader that reads it twice.
    void Rewind();
    /// The source's bytes read so far, over every pass: a measure of a reader's work.
    std::size_t bytesRead() const { return bytesRead_; }

private:
    std::string_view NextRaw();
    std::string_view Converted(std::string_view raw);

    int fd_ = -1;
    std::string path_;
    std::string_view memory_;
    std::size_t memoryAt_ = 0;
    std::size_t block_;
    std::string buffer_;
    std::string converted_;
    std::string pending_;  // UTF-16 bytes of a unit or pair cut by the block's end
    Utf16Order order_ = Utf16Order::None;
    bool started_ = false;
    bool ended_ = false;
    std::size_t bytesRead_ = 0;
};

/// One physical line of a source: its text without the line break, its number (from 1), and
/// whether it was longer than the most a reader holds (text then holds its start only).
struct SourceLine {
    std::string_view text;
    std::size_t number = 0;
    bool cut = false;
};

/// The physical lines of a stream, ended by CR LF, LF or a lone CR; a last line without a
/// break counts, an empty one after the last break does not. A line is held up to mostBytes.
class SourceLines {
public:
    SourceLines(SourceStream& stream, std::size_t mostBytes);

    /// The next line; false at the end. The text lives until the next call.
    bool Next(SourceLine& line);

private:
    bool Refill();

    SourceStream& stream_;
    std::size_t mostBytes_;
    std::string_view block_;
    std::size_t at_ = 0;
    std::string held_;  // a line that spans blocks
    std::size_t number_ = 0;
    bool crPending_ = false;  // the last block ended in CR: an LF first in the next belongs to it
};

}  // namespace core
