/*
 * Finds the line feed of an empty line directly followed by "From ", testing 16 positions at a
 * time where SSE2 is available and the rest singly. IsHit and the vector loop must keep the same
 * test, or results would depend on the platform.
 */
#include "core/sources/mbox_separator_scan.h"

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

}  // namespace

// The two bytes before from must be readable, since a line feed at from is checked against them.
// The last five bytes before end go untested, so the caller has to offer them again with more
// data.
const char* FindFromAfterEmptyLine(const char* from, const char* end) {
    if (end - from < 6) {
        return nullptr;
    }
    const char* const last = end - 5;  // a hit needs its "From " in the buffer
    const char* q = from;
#ifdef __SSE2__
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    for (; last - q >= 16; q += 16) {
        const auto at = [q](int offset) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + offset));
        };
        const __m128i before = at(-1);
        const __m128i emptyLineEnds =
            _mm_and_si128(_mm_cmpeq_epi8(at(0), lineFeed),
                          _mm_or_si128(_mm_cmpeq_epi8(before, lineFeed),
                                       _mm_and_si128(_mm_cmpeq_epi8(before, carriageReturn),
                                                     _mm_cmpeq_epi8(at(-2), lineFeed))));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(emptyLineEnds));
        while (mask != 0) {
            const char* hit = q + __builtin_ctz(mask);
            if (std::memcmp(hit + 1, "From ", 5) == 0) {
                return hit;
            }
            // Clears the lowest set bit, so candidates are tried in address order: 0b0101 becomes
            // 0b0100.
            mask &= mask - 1;
        }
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
