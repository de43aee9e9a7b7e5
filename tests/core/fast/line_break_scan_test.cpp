#include "core/fast/line_break_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

const char* PlainLineBreak(const char* p, const char* end) {
    while (p < end && *p != '\r' && *p != '\n') {
        ++p;
    }
    return p;
}

// Every start and end within random blocks of few breaks and of bytes near them in value,
// so that each break is found at every place of a sixteen-byte step and past its end.
TEST(FindLineBreakTest, FindsWhatAByteAtATimeFinds) {
    std::mt19937 random(11);
    const char alphabet[] = {'\r', '\n', '\x0B', '\x0C', '\x8A', '\x8D', 'a', '\0'};
    for (int round = 0; round < 200; ++round) {
        std::string block(random() % 80, 'z');
        for (char& c : block) {
            if (random() % 6 == 0) {
                c = alphabet[random() % sizeof alphabet];
            }
        }
        const char* data = block.data();
        for (std::size_t from = 0; from <= block.size(); ++from) {
            for (std::size_t to = from; to <= block.size(); ++to) {
                ASSERT_EQ(core::FindLineBreak(data + from, data + to),
                          PlainLineBreak(data + from, data + to))
                    << testing::PrintToString(block) << " from " << from << " to " << to;
            }
        }
    }
}

}  // namespace
