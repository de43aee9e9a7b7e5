/*
 * Checks the order in which ListOrder puts the lines of a list: by letters without regard to case,
 * umlauts beside their base letters, and bytes as the tie-break. Small hand-written lists pin the
 * order itself, and shuffled and random ones check that Sort is repeatable, agrees with Less and
 * loses nothing.
 */
#include "contacts/list_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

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
    // A lone E4 byte followed by a letter is not valid UTF-8, so the line is read as Windows-1252
    // and sorts as the same umlaut.
    EXPECT_EQ(Sorted({"zoo", "\xE4pfel", "apfel", "b"}),
              (std::vector<std::string>{"apfel", "\xE4pfel", "b", "zoo"}));
}

TEST(ListOrderTest, DuplicatesAndEmptyLinesAreKept) {
    EXPECT_EQ(Sorted({"b", "", "a", "b", ""}), (std::vector<std::string>{"", "", "a", "b", "b"}));
}

TEST(ListOrderTest, ResultDoesNotDependOnInputOrder) {
    // Several lines differ in case alone; without the tie-break by bytes their order could follow
    // the input.
    std::vector<std::string> lines = {"x", "X", "\xC3\xA9", "\xC3\x89", "e", "E", "*@a", "*@A"};
    const auto expected = Sorted(lines);
    // The fixed seed makes the same shuffles come up in each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        std::shuffle(lines.begin(), lines.end(), random);
        EXPECT_EQ(Sorted(lines), expected);
    }
}

TEST(ListOrderTest, PosixLocaleNamesAreUnderstood) {
    // Empty and unknown names still give a usable order, the same one for these plain letters.
    for (const char* name : {"C", "POSIX", "", "de_DE.UTF-8", "de_DE@euro", "xx_bogus"}) {
        EXPECT_EQ(Sorted({"b", "A", "a"}, name), (std::vector<std::string>{"A", "a", "b"})) << name;
    }
    EXPECT_TRUE(contacts::ListOrder("C").Less("a", "B"));
}

}  // namespace

namespace {

// Large lists are keyed and sorted on two threads; the order must be the one Less gives.
TEST(ListOrderTest, ALargeListIsInTheSameOrderAsPairwiseComparison) {
    std::mt19937 random(1215);
    // The pieces hold an umlaut in both encodings, so a single line can mix them and be invalid as
    // UTF-8.
    const std::vector<std::string> pieces = {
        "a", "B", "z", "\xC3\xA4", "\xE4", "-", "1", ".", "*@", "\xC3\x9F", "ss", "E", "\xC3\xA9"};
    std::vector<std::string> lines;
    for (int i = 0; i < 60000; ++i) {
        std::string line = "*@";
        const std::size_t length = 1 + random() % 8;
        for (std::size_t j = 0; j < length; ++j) {
            line += pieces[random() % pieces.size()];
        }
        lines.push_back(line);
    }
    std::vector<std::string> sorted = lines;
    const contacts::ListOrder order("de_DE");
    order.Sort(sorted);
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        // Asks only that no line sorts before its predecessor, since equal lines may stand side by
        // side.
        ASSERT_FALSE(order.Less(sorted[i], sorted[i - 1])) << i;
    }
    // With both lists sorted by bytes, equality shows that Sort kept each line as often as it
    // occurred.
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> same = sorted;
    std::sort(same.begin(), same.end());
    EXPECT_EQ(same, lines);
}

}  // namespace
