/*
 * Holds one table of inputs to the results of reading the same bytes as a list of lines, as one
 * text and as an import source. The two line readings run both over the whole bytes and through
 * the streaming splitter in pieces of one to three bytes, and both routes must give the same
 * lines. In the table, list and text end at the first NUL, while an import reads on through it and
 * ends at a Ctrl-Z that starts a line.
 */
#include "core/text/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lists/contact_import.h"
#include "core/text/line_format.h"
#include "support/case_name.h"

using namespace std::string_literals;

namespace {

using Lines = std::vector<std::string>;

// One input read by every variant of the line engine: as a list of lines, as one text, and as
// an import source.
struct EngineCase {
    const char* name;
    // Rows with a NUL need the s suffix, since a plain literal turned into a std::string would end
    // at that NUL.
    std::string bytes;
    Lines listLines;
    std::string text;  // read as one text, every line end as CR LF
    // A lone CR vanishes here instead of ending a line, so "a\rb" is the single line "ab", though
    // the list reading gives two.
    Lines importLines;
};

// Literals are split after \x1A where a "b" follows, because a hex escape takes in every hex digit
// behind it and would swallow the letter.
const EngineCase kEngineCases[] = {
    {"empty_input", "", {}, "", {}},
    {"crlf_between_lines", "a\r\nb", {"a", "b"}, "a\r\nb", {"a", "b"}},
    {"lone_cr_ends_a_list_line_and_is_dropped_on_import", "a\rb", {"a", "b"}, "a\r\nb", {"ab"}},
    {"lf_cr_is_two_list_breaks_and_one_import_break",
     "a\n\rb",
     {"a", "", "b"},
     "a\r\n\r\nb",
     {"a", "b"}},
    {"cr_cr_lf_is_two_list_breaks_and_one_import_break",
     "a\r\r\nb",
     {"a", "", "b"},
     "a\r\n\r\nb",
     {"a", "b"}},
    {"trailing_cr", "a\r", {"a"}, "a\r\n", {"a"}},
    {"a_lone_cr_alone_is_one_empty_line", "\r", {""}, "\r\n", {""}},
    {"a_lone_lf_alone_is_one_empty_line", "\n", {""}, "\r\n", {""}},
    {"empty_last_line", "a\r\n\r\n", {"a", ""}, "a\r\n\r\n", {"a", ""}},
    {"no_final_line_break", "a\nb", {"a", "b"}, "a\r\nb", {"a", "b"}},
    {"nul_mid_line_ends_list_and_text_but_not_import", "a\0b\nc"s, {"a"}, "a", {"a\0b"s, "c"}},
    {"nul_at_line_start_adds_no_list_line", "a\n\0b"s, {"a"}, "a\r\n", {"a", "\0b"s}},
    {"ctrl_z_at_line_start_ends_only_the_import",
     "a\n\x1A"
     "b\n",
     {"a",
      "\x1A"
      "b"},
     "a\r\n\x1A"
     "b\r\n",
     {"a"}},
    {"ctrl_z_first_byte_gives_no_import_line", "\x1A", {"\x1A"}, "\x1A", {}},
    {"ctrl_z_mid_line_is_a_character", "a\x1A\n", {"a\x1A"}, "a\x1A\r\n", {"a\x1A"}},
    {"ctrl_z_after_a_dropped_cr_is_not_at_a_line_start",
     "\r\x1A",
     {"", "\x1A"},
     "\r\n\x1A",
     {"\x1A"}},
};

template <core::LineRules rules>
Lines Whole(std::string_view bytes) {
    Lines lines;
    core::ForEachLine<rules>(bytes, [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

// The streaming splitter fed in pieces of pieceSize, so every break, CR LF pair, NUL and Ctrl-Z
// falls on a piece border somewhere.
template <core::LineRules rules>
Lines Streamed(std::string_view bytes, std::size_t pieceSize) {
    Lines lines;
    auto onLine = [&lines](std::string_view line, std::size_t) { lines.emplace_back(line); };
    core::LineSplitter<rules, decltype(onLine)> splitter(onLine);
    // The last piece may be shorter, as substr stops at the end: five bytes in pieces of two go in
    // as 2, 2 and 1.
    for (std::size_t at = 0; at < bytes.size(); at += pieceSize) {
        const std::string_view piece = bytes.substr(at, pieceSize);
        splitter.Feed(piece.data(), piece.data() + piece.size());
    }
    // Must follow the last Feed: in "a\nb" no break comes after "b", so only the end of input
    // shows that this line is complete.
    splitter.Finish();
    return lines;
}

std::string WithLfBreaks(std::string text) {
    // Erasing the CR leaves at on the LF, and the increment steps past it: "a\r\nb" is found at 1,
    // becomes "a\nb", and the search goes on at 2.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
        text.erase(at, 1);
        ++at;
    }
    return text;
}

class LineEngineTest : public testing::TestWithParam<EngineCase> {};

TEST_P(LineEngineTest, ReadsAsAListOfLines) {
    const EngineCase& c = GetParam();
    EXPECT_EQ(Whole<core::kListLines>(c.bytes), c.listLines);
    EXPECT_EQ(core::SplitLines(c.bytes), c.listLines);
    for (const std::size_t pieceSize : {1, 2, 3}) {
        EXPECT_EQ(Streamed<core::kListLines>(c.bytes, pieceSize), c.listLines)
            << "in pieces of " << pieceSize;
    }
}

TEST_P(LineEngineTest, ReadsAsOneText) {
    const EngineCase& c = GetParam();
    EXPECT_EQ(core::NormalizeText(c.bytes), c.text);
    // Starts filled to show that the call replaces the old content and does not append to it.
    std::string text = "left from before";
    core::TextWithLineBreaks(c.bytes, "\n", text);
    EXPECT_EQ(text, WithLfBreaks(c.text));
}

TEST_P(LineEngineTest, ReadsAsAnImportSource) {
    const EngineCase& c = GetParam();
    EXPECT_EQ(Whole<core::kImportLines>(c.bytes), c.importLines);
    for (const std::size_t pieceSize : {1, 2, 3}) {
        EXPECT_EQ(Streamed<core::kImportLines>(c.bytes, pieceSize), c.importLines)
            << "in pieces of " << pieceSize;
    }
    // Each import line becomes a "*@" entry ending in CR LF, an empty one too: "a\n\rb" gives
    // "*@a\r\n*@b\r\n", and a lone LF gives "*@\r\n".
    std::string list;
    for (const std::string& line : c.importLines) {
        list += "*@" + line + "\r\n";
    }
    EXPECT_EQ(core::ImportedContactList(c.bytes), list);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineEngineTest, testing::ValuesIn(kEngineCases),
                         testing_support::CaseName());

// The lines of a whole text are views of it, so a caller may keep them while the text lives.
TEST(LineEngineTest, ListLinesOfAWholeTextLieInIt) {
    const std::string bytes = "a\r\nbc\rd";
    core::ForEachLine(bytes, [&bytes](std::string_view line) {
        EXPECT_GE(line.data(), bytes.data());
        // Equality is allowed because the last line, "d", ends exactly where the text does.
        EXPECT_LE(line.data() + line.size(), bytes.data() + bytes.size());
    });
}

}  // namespace
