#include "core/whitelist/whitelist_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string_view>;

struct Case {
    const char* name;
    std::string existing;
    Lines freshLines;        // the new whitelist as lines, or
    std::string freshBytes;  // as bytes (when freshLines is empty)
    Lines added;
    Lines removed;
    std::size_t existingCount;
    std::size_t newCount;
};

// Distinct non-empty lines are compared, whatever their line ends; added lines come in the new
// order, removed ones in the file's order, each once.
TEST(CompareWhitelistsTest, CountsDistinctLinesAndListsTheChangeInOrder) {
    const Case cases[] = {
        {"lines against a file with duplicates and an empty line",
         "*@a\r\n*@b\r\n*@b\r\n\r\n*@c\r\n",
         {"*@c", "*@d", "*@a"},
         "",
         {"*@d"},
         {"*@b"},
         3,
         3},
        {"bytes with duplicates, empty lines and every line end",
         "*@a\n*@c\r*@e\r\n",
         {},
         "*@d\n*@d\r\n\r\n*@a\r*@f",
         {"*@d", "*@f"},
         {"*@c", "*@e"},
         3,
         3},
        {"no file yet", "", {"*@b", "*@a"}, "", {"*@b", "*@a"}, {}, 0, 2},
        {"an empty new whitelist", "*@a\r\n*@b\r\n", {}, "", {}, {"*@a", "*@b"}, 2, 0},
    };
    for (const Case& c : cases) {
        const core::FileContent fresh = c.freshLines.empty()
                                            ? core::FileContent(c.freshBytes)
                                            : core::FileContent::LinesWithCrLf(c.freshLines);
        const core::WhitelistChange change = core::CompareWhitelists(c.existing, fresh);
        EXPECT_EQ(change.added, c.added) << c.name;
        EXPECT_EQ(change.removed, c.removed) << c.name;
        EXPECT_EQ(change.existingCount, c.existingCount) << c.name;
        EXPECT_EQ(change.newCount, c.newCount) << c.name;
    }
}

}  // namespace
