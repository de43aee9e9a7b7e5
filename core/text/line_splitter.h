#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/fast/line_break_scan.h"

namespace core {

/// Where lines and the text end. A line always ends at LF and at CR LF.
struct LineRules {
    bool loneCrEndsLine;  // else a CR not followed by LF is dropped and its line goes on
    bool nulEndsText;     // nothing from the first NUL byte on counts
    bool ctrlZEndsText;   // nothing from a Ctrl-Z at the start of a line on counts
};

/// A file read as a list of lines (or as one text): CR LF, a lone CR and a lone LF each end a
/// line, so LF CR is two ends with an empty line between; the text ends at the first NUL.
inline constexpr LineRules kListLines = {
    .loneCrEndsLine = true, .nulEndsText = true, .ctrlZEndsText = false};

/// A source read by the import: only LF and CR LF end a line, every other CR is dropped, a NUL
/// is a byte like any other and a Ctrl-Z at the start of a line ends the text.
inline constexpr LineRules kImportLines = {
    .loneCrEndsLine = false, .nulEndsText = false, .ctrlZEndsText = true};

inline constexpr char kCtrlZ = '\x1A';

/// Splits bytes into lines by rules, whole or in consecutive pieces; a line cut by the end of a
/// piece waits in a buffer, every other line is handed over where it lies. A break at the very
/// end adds no empty line. Each line goes to onLine(line, number) with its number as an editor
/// shows it: once an LF has ended a line, only LF and CR LF start a new number (an editor shows
/// a lone CR in such a list as a character, though it ends a line here); before that, in a
/// list of CR breaks, each CR does.
template <LineRules rules, typename OnLine>
class LineSplitter {
public:
    explicit LineSplitter(OnLine& onLine) : onLine_(onLine) {}

    /// How many bytes of the input are still to come, so that a very long line is given its
    /// room once instead of growing again and again.
    void SetRemaining(std::uint64_t remaining) { remaining_ = remaining; }

    /// Splits the next piece. Returns where the text ended in it (its NUL or Ctrl-Z), or
    /// nullptr when all of it counts; after an end, further pieces are ignored. The last piece
    /// hands its unbroken last line over where it lies, so that the lines of a whole text are
    /// views of it (but for those a dropped CR has joined).
    const char* Feed(const char* p, const char* end, bool last = false) {
        if (ended_) {
            return p;
        }
        const char* stop = nullptr;
        if constexpr (rules.nulEndsText) {
            if (p < end) {
                stop = static_cast<const char*>(
                    std::memchr(p, '\0', static_cast<std::size_t>(end - p)));
            }
            if (stop != nullptr) {
                ended_ = true;
                end = stop;
            }
        }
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
            if constexpr (rules.ctrlZEndsText) {
                if (atLineStart_ && *p == kCtrlZ) {
                    ended_ = true;
                    return p;
                }
            }
            const char* q = FindLineBreak(p, end);
            if (q == end) {
                if (last) {
                    Hand(p, end);
                } else {
                    Keep(p, end);
                }
                return stop;
            }
            if constexpr (!rules.loneCrEndsLine) {
                // A CR at the end of a piece goes too: the LF that may follow ends the line.
                if (*q == '\r' && (q + 1 == end || q[1] != '\n')) {
                    Keep(p, q);
                    p = q + 1;
                    continue;
                }
            }
            Hand(p, q);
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
        return stop;
    }

    /// The end of the input: a last line without a break still counts.
    void Finish() {
        if (!atLineStart_) {
            onLine_(std::string_view(carry_), number_);
            carry_.clear();
            atLineStart_ = true;
        }
    }

private:
    static constexpr std::size_t kLongLine = 1 << 20;
    static constexpr std::size_t kLargestStep = std::size_t{256} << 20;

    // Hands over the line that ends at end, with what was kept of it.
    void Hand(const char* p, const char* end) {
        if (carry_.empty()) {
            onLine_(std::string_view(p, static_cast<std::size_t>(end - p)), number_);
        } else {
            carry_.append(p, end);
            onLine_(std::string_view(carry_), number_);
            carry_.clear();
        }
        atLineStart_ = true;
    }

    // Keeps the bytes from p to end of a line that goes on.
    void Keep(const char* p, const char* end) {
        const auto size = static_cast<std::size_t>(end - p);
        if (carry_.size() >= kLongLine && carry_.size() + size > carry_.capacity()) {
            // Room for the rest of the file at once spares copying a huge line again and
            // again; but a sparse file's size says nothing of what it holds, so the room grows
            // by at most kLargestStep or what is kept already.
            const std::uint64_t step =
                std::min<std::uint64_t>(remaining_, std::max(carry_.size(), kLargestStep));
            carry_.reserve(carry_.size() +
                           std::max<std::size_t>(size, static_cast<std::size_t>(step)));
        }
        carry_.append(p, end);
        atLineStart_ = false;
    }

    OnLine& onLine_;
    std::string carry_;
    std::uint64_t remaining_ = 0;
    std::size_t number_ = 1;
    bool atLineStart_ = true;
    bool sawLineFeed_ = false;
    bool crEndedPiece_ = false;
    bool ended_ = false;
};

/// Calls onLine for every line of bytes read by rules (kListLines: as a list of lines).
template <LineRules rules = kListLines, typename OnLine>
void ForEachLine(std::string_view bytes, OnLine&& onLine) {
    auto unnumbered = [&onLine](std::string_view line, std::size_t) { onLine(line); };
    LineSplitter<rules, decltype(unnumbered)> splitter(unnumbered);
    splitter.Feed(bytes.data(), bytes.data() + bytes.size(), true);
    splitter.Finish();
}

}  // namespace core
