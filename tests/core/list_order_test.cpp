#include "core/whitelist/list_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace {

std::vector<std::string> Sorted(std::vector<std::string> lines, const char* locale = "de_DE") {
    core::ListOrder(locale).Sort(lines);
    return lines;
}

// Sorts lines as a list (large ones on two threads) and checks the result against pairwise
// comparison: in order, and the same lines.
void ExpectSortedAsLessSays(const core::ListOrder& order, std::vector<std::string> lines,
                            const std::string& shape) {
    std::vector<std::string> sorted = lines;
    order.Sort(sorted);
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        ASSERT_FALSE(order.Less(sorted[i], sorted[i - 1])) << shape << ": " << i;
    }
    std::sort(lines.begin(), lines.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, lines) << shape;
}

std::vector<std::string> RandomLines(std::size_t count, const std::vector<std::string>& pieces,
                                     std::size_t most) {
    std::mt19937 random(static_cast<unsigned>(count + most));
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) {
        std::string line = "*@";
        const std::size_t length = 1 + random() % most;
        for (std::size_t j = 0; j < length; ++j) {
            line += pieces[random() % pieces.size()];
        }
        lines.push_back(line);
    }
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
    EXPECT_TRUE(core::ListOrder("C").Less("a", "B"));
}

// Large lists are keyed and sorted on two threads by the first key bytes after a prefix the
// keys share; lines whose first bytes tie are sorted again by whole keys. Whatever the shape,
// the order must be the one Less gives.
TEST(ListOrderTest, ALargeListIsInTheSameOrderAsPairwiseComparison) {
    std::mt19937 random(1215);
    const std::vector<std::string> pieces = {
        "a", "B", "z", "\xC3\xA4", "\xE4", "-", "1", ".", "*@", "\xC3\x9F", "ss", "E", "\xC3\xA9"};
    const auto randomText = [&](std::size_t most) {
        std::string text;
        const std::size_t length = 1 + random() % most;
        for (std::size_t j = 0; j < length; ++j) {
            text += pieces[random() % pieces.size()];
        }
        return text;
    };
    const std::vector<std::pair<const char*, std::function<std::string(std::size_t)>>> shapes = {
        {"short random lines", [&](std::size_t) { return "*@" + randomText(8); }},
        {"alike in 25 characters after the first",
         [&](std::size_t) {
             return "*@" + pieces[random() % pieces.size()] + std::string(24, 'm') + randomText(4);
         }},
        {"first, middle and last share a prefix the others lack",
         [&](std::size_t i) {
             return (i == 0 || i == 30000 || i == 59999 ? "*@zz" : "*@") + randomText(6);
         }},
    };
    const core::ListOrder order("de_DE");
    for (const auto& [shape, line] : shapes) {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < 60000; ++i) {
            lines.push_back(line(i));
        }
        ExpectSortedAsLessSays(order, lines, shape);
    }
}

// With a very long line among them, lines are ordered by the starts of their keys alone and
// ties by whole keys: the order is still the one Less gives, in small and large lists, with the
// long line in UTF-8, in Windows-1252 and alike in its start to others.
TEST(ListOrderTest, AListWithAVeryLongLineIsInTheSameOrderAsPairwiseComparison) {
    const std::string longTail(70000, 'm');
    const std::vector<std::string> pieces = {"a", "B", "\xC3\xA4", "\xE4", "-", "m", "\xC3\x9F"};
    const core::ListOrder order("de_DE");
    for (const std::size_t count : {std::size_t{3}, std::size_t{200}, std::size_t{60000}}) {
        std::vector<std::string> lines = RandomLines(count, pieces, 6);
        lines.push_back("*@m" + longTail);
        lines.push_back("*@M" + longTail + "a");
        lines.push_back("*@\xE4" + longTail);
        lines.push_back("*@mm");
        ExpectSortedAsLessSays(order, lines, std::to_string(count) + " lines and long ones");
    }
}

// Where ASCII letters contract (Czech "ch" after "h", Danish "aa" after "z"), every key of a
// large list comes from ICU; the order is still the locale's.
TEST(ListOrderTest, ALargeListInALocaleWithAsciiContractionsIsInTheLocalesOrder) {
    const struct {
        const char* locale;
        const char* earlier;
        const char* later;
    } rows[] = {
        {"cs_CZ", "*@hz.cz", "*@chata.cz"},
        {"da_DK", "*@zz.dk", "*@aabenraa.dk"},
    };
    for (const auto& row : rows) {
        const core::ListOrder order(row.locale);
        std::vector<std::string> lines =
            RandomLines(60000, {"a", "aa", "c", "ch", "h", "z", "E", ".", "\xC3\xA5"}, 8);
        lines.push_back(row.later);
        lines.push_back(row.earlier);
        ExpectSortedAsLessSays(order, lines, row.locale);
        order.Sort(lines);
        const auto at = [&lines](const char* line) {
            return std::find(lines.begin(), lines.end(), line) - lines.begin();
        };
        EXPECT_LT(at(row.earlier), at(row.later)) << row.locale;
    }
}

}  // namespace
