#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace core {

/// What a write puts into a file: bytes held whole, or lines that are joined with CR LF only
/// piece by piece while they are written, so that a whitelist of a million lines is not held
/// twice. The bytes or lines must outlive the content.
class FileContent {
public:
    explicit FileContent(std::string_view bytes) : whole_(bytes), size_(bytes.size()) {}

    /// Every line followed by CR LF, the last one too; no lines, no bytes.
    static FileContent LinesWithCrLf(std::span<const std::string_view> lines);

    std::size_t size() const { return size_; }

    /// Hands the bytes to write in order, in pieces of about a megabyte (a longer line is a
    /// piece of its own); stops at the first nonzero result of write and returns it, else 0.
    int ForEachPiece(const std::function<int(std::string_view)>& write) const;

    /// The room ForEachPiece needs to join lines; taken before a write begins, so that memory
    /// running out cannot stop the write half way.
    std::string PieceBuffer() const;

    /// ForEachPiece joining lines in buffer (from PieceBuffer), which it never enlarges.
    int ForEachPiece(const std::function<int(std::string_view)>& write, std::string& buffer) const;

    /// Calls onLine for every line of the content, as a list of lines is read (ForEachLine).
    void ForEachLine(const std::function<void(std::string_view)>& onLine) const;

    /// True when bytes are exactly this content.
    bool operator==(std::string_view bytes) const;

private:
    FileContent() = default;

    std::string_view whole_;
    std::span<const std::string_view> lines_;
    bool joinsLines_ = false;
    std::size_t size_ = 0;
};

}  // namespace core
