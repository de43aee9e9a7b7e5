#include "core/fast/huge_page_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace {

// Below, at and above the 2 MB from which memory is mapped: the vector holds what a plain
// vector holds, through growth and copies, and a mapped array starts on a 2 MB boundary.
TEST(HugePageAllocatorTest, AVectorHoldsWhatAPlainVectorHolds) {
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    for (const std::size_t count : {std::size_t{1}, kHugePage / 8 - 1, kHugePage / 8,
                                    kHugePage / 8 + 1, 3 * kHugePage / 8 + 5}) {
        std::vector<std::uint64_t> plain(count);
        std::iota(plain.begin(), plain.end(), count);
        core::HugeVector<std::uint64_t> huge(plain.begin(), plain.end());
        if (count * sizeof(std::uint64_t) >= kHugePage) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(huge.data()) % kHugePage, 0u) << count;
        }
        huge.push_back(1);
        plain.push_back(1);
        const core::HugeVector<std::uint64_t> copy = huge;
        EXPECT_TRUE(std::equal(copy.begin(), copy.end(), plain.begin(), plain.end())) << count;
    }
}

}  // namespace
