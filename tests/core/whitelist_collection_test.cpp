#include "core/whitelist/whitelist_collection.h"

#include <gtest/gtest.h>

#include <set>

namespace {

std::vector<std::string> Entries(core::WhitelistCollection& whitelist) {
    const auto ordered = whitelist.Ordered();
    return {ordered.begin(), ordered.end()};
}

TEST(WhitelistCollectionTest, KeepsEachByteSequenceOnce) {
    core::ListOrder order("de_DE");
    core::WhitelistCollection whitelist(order);
    EXPECT_TRUE(whitelist.Add("*@b.de"));
    EXPECT_TRUE(whitelist.Add("*@a.de"));
    EXPECT_FALSE(whitelist.Add("*@b.de"));
    EXPECT_EQ(whitelist.size(), 2u);
    EXPECT_EQ(Entries(whitelist), (std::vector<std::string>{"*@a.de", "*@b.de"}));
}

TEST(WhitelistCollectionTest, CaseOnlyDuplicatesOfNonAsciiLettersStaySeparateEntries) {
    core::ListOrder order("de_DE");
    core::WhitelistCollection whitelist(order);
    whitelist.Add("*@\xC3\xBC.de");  // ü
    whitelist.Add("*@\xC3\x9C.de");  // Ü
    whitelist.Add("*@u.de");
    EXPECT_EQ(Entries(whitelist),
              (std::vector<std::string>{"*@u.de", "*@\xC3\x9C.de", "*@\xC3\xBC.de"}));
}

TEST(WhitelistCollectionTest, OrderedViewsStayValidAfterMoreEntriesArrive) {
    core::ListOrder order("de_DE");
    core::WhitelistCollection whitelist(order);
    whitelist.Add("*@first.de");
    const std::string_view first = whitelist.Ordered().front();
    for (int i = 0; i < 1000; ++i) {
        whitelist.Add("*@n" + std::to_string(i) + ".de");
    }
    EXPECT_EQ(first, "*@first.de");
    EXPECT_EQ(whitelist.size(), 1001u);
    // A second read-out after the index was let go: nothing is added twice.
    EXPECT_FALSE(whitelist.Add("*@first.de"));
    EXPECT_FALSE(whitelist.Add("*@n999.de"));
    EXPECT_TRUE(whitelist.Add("*@neu.de"));
    EXPECT_EQ(Entries(whitelist).size(), 1002u);
}

// Entries of a few megabytes are taken over whole, not copied. The second of two equal ones is
// refused and left to its caller as it was; the first keeps its bytes while more long entries
// arrive and the list of them grows.
TEST(WhitelistCollectionTest, EqualLongEntriesTakenOverAreKeptOnce) {
    core::ListOrder order("de_DE");
    core::WhitelistCollection whitelist(order);
    const std::string longEntry = "*@" + std::string(3 << 20, 'l') + ".de";
    std::string first = longEntry;
    std::string second = longEntry;
    EXPECT_TRUE(whitelist.AddTakingOver(std::move(first)));
    EXPECT_TRUE(first.empty());
    EXPECT_FALSE(whitelist.AddTakingOver(std::move(second)));
    EXPECT_EQ(second, longEntry);
    for (char letter = 'a'; letter < 'k'; ++letter) {
        EXPECT_TRUE(whitelist.AddTakingOver("*@" + std::string(3 << 20, letter) + ".de"));
    }
    EXPECT_FALSE(whitelist.Add(longEntry));
    const std::vector<std::string> entries = Entries(whitelist);
    ASSERT_EQ(entries.size(), 11u);
    EXPECT_EQ(entries.back(), longEntry);
}

}  // namespace

namespace {

// Batches of entries, with duplicates inside a batch, across batches and against entries added
// one by one, keep each byte sequence once, as Add does.
TEST(WhitelistCollectionTest, EntriesAddedInBatchesAreKeptOnceEach) {
    core::ListOrder order("de_DE");
    core::WhitelistCollection whitelist(order);
    std::set<std::string> expected;
    whitelist.Add("*@7.de");
    expected.insert("*@7.de");
    core::EntryBatch batch(whitelist);
    for (int i = 0; i < 5000; ++i) {
        const std::string entry = "*@" + std::to_string(i * 7919 % 1000) + ".de";
        batch.Add(entry);
        expected.insert(entry);
    }
    batch.Flush();
    EXPECT_EQ(whitelist.size(), expected.size());
    const std::vector<std::string> entries = Entries(whitelist);
    EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()), expected);
}

}  // namespace
