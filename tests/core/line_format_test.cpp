/*
 * Pins down how text bytes become lines and how lines become text again. CRLF, LF and a lone CR
 * each end a line, a final break opens no further line, and a NUL byte ends the text. Splitting is
 * checked by a table, normalising and joining by direct comparisons.
 */
#include "core/text/line_format.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

using namespace std::string_literals;

namespace {

struct SplitCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

// Rows with a NUL need the s suffix: a plain literal would stop at that byte, and the row would
// test just the part before it.
const SplitCase kSplitCases[] = {
    {"empty_file_has_no_lines", "", {}},
    {"crlf_lf_and_lone_cr_all_end_lines", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
    {"final_break_adds_no_empty_line", "a\r\n", {"a"}},
    {"crlf_crlf_at_end_gives_one_empty_line", "a\r\nb\r\n\r\n", {"a", "b", ""}},
    {"lf_cr_is_two_breaks_with_an_empty_line", "a\n\rb", {"a", "", "b"}},
    {"empty_lines_in_the_middle_are_kept", "a\r\n\r\n\nb", {"a", "", "", "b"}},
    {"nul_mid_line_keeps_the_part_before", "a\r\nbc\0de\r\nf"s, {"a", "bc"}},
    {"nul_at_line_start_adds_no_line", "a\r\n\0b\r\n"s, {"a"}},
    {"nul_first_byte_gives_nothing", "\0abc"s, {}},
    {"lone_cr_at_end_ends_the_line", "a\r", {"a"}},
    {"spaces_are_not_trimmed", " a \r\n", {" a "}},
};

class SplitLinesTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitLinesTest, ReadsAsListOfLines) {
    EXPECT_EQ(core::SplitLines(GetParam().bytes), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitLinesTest, testing::ValuesIn(kSplitCases),
                         testing_support::CaseName());

TEST(NormalizeTextTest, EveryLineEndBecomesCrLfAndTextEndsAtNul) {
    EXPECT_EQ(core::NormalizeText("a\nb\rc\r\nd\n\re"), "a\r\nb\r\nc\r\nd\r\n\r\ne");
    EXPECT_EQ(core::NormalizeText("no break"), "no break");
    EXPECT_EQ(core::NormalizeText("ends\n"), "ends\r\n");
    EXPECT_EQ(core::NormalizeText("a\r\nb\0c\nd"s), "a\r\nb");
    // A lone C4 byte is not valid UTF-8 and must still pass through unchanged.
    EXPECT_EQ(core::NormalizeText("\xC4rger\n"), "\xC4rger\r\n");
}

TEST(JoinLinesTest, CrLfAfterEveryLineAndNothingForNoLines) {
    EXPECT_EQ(core::JoinLines(std::vector<std::string>{"a", "b"}), "a\r\nb\r\n");
    EXPECT_EQ(core::JoinLines(std::vector<std::string>{""}), "\r\n");
    EXPECT_EQ(core::JoinLines(std::vector<std::string>{}), "");
}

}  // namespace
