#include "contacts/list_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

std::vector<std::string> Sorted(std::vector<std::string> lines, const char* locale = "de_DE") {
    contacts::ListOrder(locale).Sort(lines);
    return lines;
}

TEST(ListOrderTest, CaseIsIgnoredAndEqualKeysAreOrderedByBytes) {
    EXPECT_EQ(Sorted({"b", "B", "a", "A", "c"}),
              (std::vector<std::string>{"A", "a", "B", "b", "c"}));
}

TEST(ListOrderTest, UmlautSortsBesideItsBaseLetterInUtf8AndWindows1252) {
    EXPECT_EQ(Sorted({"*@zoo.de", "*@\xC3\xA4pfel.de", "*@apfel.de", "*@b.de"}),
              (std::vector<std::string>{"*@apfel.de", "*@\xC3\xA4pfel.de", "*@b.de", "*@zoo.de"}));
    EXPECT_EQ(Sorted({"zoo", "\xE4pfel", "apfel", "b"}),
              (std::vector<std::string>{"apfel", "\xE4pfel", "b", "zoo"}));
}

TEST(ListOrderTest, DuplicatesAndEmptyLinesAreKept) {
    EXPECT_EQ(Sorted({"b", "", "a", "b", ""}), (std::vector<std::string>{"", "", "a", "b", "b"}));
}

TEST(ListOrderTest, ResultDoesNotDependOnInputOrder) {
    std::vector<std::string> lines = {"x", "X", "\xC3\xA9", "\xC3\x89", "e", "E", "*@a", "*@A"};
    const auto expected = Sorted(lines);
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::shuffle(lines.begin(), lines.end(), random);
        EXPECT_EQ(Sorted(lines), expected);
    }
}

TEST(ListOrderTest, PosixLocaleNamesAreUnderstood) {
    for (const char* name : {"C", "POSIX", "", "de_DE.UTF-8", "de_DE@euro", "xx_bogus"}) {
        EXPECT_EQ(Sorted({"b", "A", "a"}, name), (std::vector<std::string>{"A", "a", "b"})) << name;
    }
    EXPECT_TRUE(contacts::ListOrder("C").Less("a", "B"));
}

}  // namespace
