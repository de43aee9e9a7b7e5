#include "core/fast/mbox_separator_scan.h"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace core {
namespace {

bool IsHit(const char* q) {
    return *q == '\n' && (q[-1] == '\n' || (q[-1] == '\r' && q[-2] == '\n')) &&
           std::memcmp(q + 1, "From ", 5) == 0;
}

#ifdef __SSE2__
// One bit for each of the 64 bytes from p that is c.
std::uint64_t Mask64(const char* p, char c) {
    const __m128i wanted = _mm_set1_epi8(c);
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        mask |= static_cast<std::uint64_t>(
                    static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted))))
                << (16 * i);
    }
    return mask;
}
#endif

}  // namespace

const char* FindFromAfterEmptyLine(const char* from, const char* end) {
    if (end - from < 6) {
        return nullptr;
    }
    const char* const last = end - 5;  // a hit needs its "From " in the buffer
    const char* q = from;
#ifdef __SSE2__
    // Bit i of a mask stands for the byte q + i; the two bytes before q are carried over.
    std::uint64_t lineFeedsBefore = (q[-2] == '\n' ? 1U : 0U) | (q[-1] == '\n' ? 2U : 0U);
    std::uint64_t returnsBefore = (q[-2] == '\r' ? 1U : 0U) | (q[-1] == '\r' ? 2U : 0U);
    for (; last - q >= 64; q += 64) {
        const std::uint64_t lineFeeds = Mask64(q, '\n');
        const std::uint64_t returns = Mask64(q, '\r');
        const std::uint64_t afterLineFeed = (lineFeeds << 1) | (lineFeedsBefore >> 1);
        const std::uint64_t afterReturn = (returns << 1) | (returnsBefore >> 1);
        const std::uint64_t twoAfterLineFeed = (lineFeeds << 2) | lineFeedsBefore;
        std::uint64_t emptyLineEnds =
            lineFeeds & (afterLineFeed | (afterReturn & twoAfterLineFeed));
        while (emptyLineEnds != 0) {
            const char* hit = q + __builtin_ctzll(emptyLineEnds);
            if (std::memcmp(hit + 1, "From ", 5) == 0) {
                return hit;
            }
            emptyLineEnds &= emptyLineEnds - 1;
        }
        lineFeedsBefore = lineFeeds >> 62;
        returnsBefore = returns >> 62;
    }
#endif
    for (; q < last; ++q) {
        if (IsHit(q)) {
            return q;
        }
    }
    return nullptr;
}

}  // namespace core
