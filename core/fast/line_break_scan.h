#pragma once

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace core {

/// The first CR or LF from p on, or end: sixteen bytes at a step where SSE2 is there, since
/// most lines of a list are a few dozen bytes and a byte at a time was a tenth of a run.
inline const char* FindLineBreak(const char* p, const char* end) {
#ifdef __SSE2__
    const __m128i returns = _mm_set1_epi8('\r');
    const __m128i lineFeeds = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto breaks = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, returns), _mm_cmpeq_epi8(bytes, lineFeeds))));
        if (breaks != 0) {
            return p + __builtin_ctz(breaks);
        }
    }
#endif
    while (p < end && *p != '\r' && *p != '\n') {
        ++p;
    }
    return p;
}

}  // namespace core
