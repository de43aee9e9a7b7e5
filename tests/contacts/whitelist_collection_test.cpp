/*
 * Checks a collection that keeps each distinct byte string once and reads its entries out in the
 * order of the ListOrder it was built with. Order and identity are separate matters: entries that
 * differ only in the case of an umlaut sort side by side and still remain two. Reading out does
 * not end the adding.
 */
#include "contacts/whitelist_collection.h"

#include <gtest/gtest.h>

namespace {

// Copies the views into strings of their own, so the result no longer depends on the collection.
std::vector<std::string> Entries(contacts::WhitelistCollection& whitelist) {
    const auto ordered = whitelist.Ordered();
    return {ordered.begin(), ordered.end()};
}

TEST(WhitelistCollectionTest, KeepsEachByteSequenceOnce) {
    contacts::ListOrder order("de_DE");
    contacts::WhitelistCollection whitelist(order);
    EXPECT_TRUE(whitelist.Add("*@b.de"));
    EXPECT_TRUE(whitelist.Add("*@a.de"));
    EXPECT_FALSE(whitelist.Add("*@b.de"));
    EXPECT_EQ(whitelist.size(), 2u);
    EXPECT_EQ(Entries(whitelist), (std::vector<std::string>{"*@a.de", "*@b.de"}));
}

TEST(WhitelistCollectionTest, CaseOnlyDuplicatesOfNonAsciiLettersStaySeparateEntries) {
    contacts::ListOrder order("de_DE");
    contacts::WhitelistCollection whitelist(order);
    whitelist.Add("*@\xC3\xBC.de");  // ü
    whitelist.Add("*@\xC3\x9C.de");  // Ü
    whitelist.Add("*@u.de");
    // The umlauts differ in their second byte, 9C against BC, so both entries remain.
    EXPECT_EQ(Entries(whitelist),
              (std::vector<std::string>{"*@u.de", "*@\xC3\x9C.de", "*@\xC3\xBC.de"}));
}

TEST(WhitelistCollectionTest, OrderedViewsStayValidAfterMoreEntriesArrive) {
    contacts::ListOrder order("de_DE");
    contacts::WhitelistCollection whitelist(order);
    whitelist.Add("*@first.de");
    // Taken before 1000 more entries arrive: the view would dangle if growth moved the characters.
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

}  // namespace
