/*
 * Checks core::FindFromAfterEmptyLine against a plain byte-by-byte search on seeded random text.
 * Both must return the same pointer, or both null, from many starting points in each text. The
 * fixed seed makes a failing round come back on the next run.
 */
#include "core/fast/mbox_separator_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

// The search by its definition, a byte at a time.
const char* Naive(const char* from, const char* end) {
    // A match is the newline that ends an empty line. q[-1] and q[-2] may lie before from, so two
    // bytes in front of it must be readable.
    for (const char* q = from; q + 5 < end; ++q) {
        if (*q == '\n' && (q[-1] == '\n' || (q[-1] == '\r' && q[-2] == '\n')) &&
            std::memcmp(q + 1, "From ", 5) == 0) {
            return q;
        }
    }
    return nullptr;
}

TEST(MboxSeparatorScan, FindsWhatTheByteWiseSearchFinds) {
    // Few distinct bytes, so that empty lines and "From " meet often, at every alignment and
    // across the 64-byte steps.
    const std::string alphabet = "\n\n\r\r\rFrom x";
    std::mt19937 random(27);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(2 + random() % 300, ' ');
        for (char& c : bytes) {
            c = alphabet[random() % alphabet.size()];
        }
        if (round % 3 == 0) {
            // The position may equal the size, which puts the separator at the very end.
            bytes.insert(2 + random() % (bytes.size() - 1),
                         random() % 2 ? "\n\nFrom " : "\n\r\nFrom ");
        }
        const char* end = bytes.data() + bytes.size();
        for (const char* from = bytes.data() + 2; from <= end; from += 1 + random() % 7) {
            const char* expected = Naive(from, end);
            const char* found = core::FindFromAfterEmptyLine(from, end);
            ASSERT_EQ(found, expected) << "round " << round << " from " << (from - bytes.data());
            if (expected != nullptr) {
                ASSERT_EQ(core::FindFromAfterEmptyLine(expected + 1, end),
                          Naive(expected + 1, end));
            }
        }
    }
}

}  // namespace
