#include "core/files/file_content.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/line_format.h"

namespace {

std::vector<std::string> Pieces(const core::FileContent& content) {
    std::vector<std::string> pieces;
    content.ForEachPiece([&pieces](std::string_view piece) {
        pieces.emplace_back(piece);
        return 0;
    });
    return pieces;
}

// Lines around the piece size: many short ones fill pieces, a line longer than a piece goes
// as a piece of its own; joined, the pieces are exactly the lines with CR LF.
TEST(FileContentTest, LinesArePiecesThatJoinToTheWholeFile) {
    const std::string longLine(3 << 20, 'x');
    std::vector<std::string> lines;
    for (int i = 0; i < 300000; ++i) {
        lines.push_back("*@domain" + std::to_string(i) + ".de");
    }
    lines.insert(lines.begin() + 150000, longLine);
    lines.push_back("");
    const std::vector<std::string_view> views(lines.begin(), lines.end());
    const core::FileContent content = core::FileContent::LinesWithCrLf(views);
    const std::string expected = core::JoinLines(lines);

    const std::vector<std::string> pieces = Pieces(content);
    EXPECT_GE(pieces.size(), 5u);
    std::string joined;
    for (const std::string& piece : pieces) {
        EXPECT_LE(piece.size(), std::max<std::size_t>(longLine.size(), (1 << 20) + 64));
        joined += piece;
    }
    EXPECT_EQ(joined, expected);
    EXPECT_EQ(content.size(), expected.size());
    EXPECT_TRUE(content == expected);
}

TEST(FileContentTest, ComparesWithBytesAndStopsWhereAWriteFails) {
    const std::vector<std::string_view> lines = {"*@a.de", "*@b.de"};
    const core::FileContent content = core::FileContent::LinesWithCrLf(lines);
    EXPECT_TRUE(content == "*@a.de\r\n*@b.de\r\n");
    EXPECT_FALSE(content == "*@a.de\r\n*@c.de\r\n");  // same size
    EXPECT_FALSE(content == "*@a.de\r\n*@b.de\n");
    EXPECT_TRUE(core::FileContent::LinesWithCrLf({}) == "");
    EXPECT_TRUE(Pieces(core::FileContent::LinesWithCrLf({})).empty());
    EXPECT_TRUE(Pieces(core::FileContent("")).empty());

    int calls = 0;
    const std::string longLine(2 << 20, 'y');
    const std::vector<std::string_view> many = {"*@a.de", longLine, "*@b.de"};
    EXPECT_EQ(core::FileContent::LinesWithCrLf(many).ForEachPiece([&calls](std::string_view) {
        ++calls;
        return 28;
    }),
              28);
    EXPECT_EQ(calls, 1);
}

// The room for the pieces is taken before a write begins; joining lines must never need more,
// whatever their lengths, or memory could run out half way through the write.
TEST(FileContentTest, PiecesFitTheBufferTakenBeforeTheWrite) {
    const std::string almostAPiece((1 << 20) - 1, 'a');
    const std::string longLine(3 << 20, 'b');
    const std::vector<std::string_view> lines = {"*@a.de", almostAPiece, "*@b.de", almostAPiece,
                                                 longLine, almostAPiece, "",       "*@c.de"};
    const core::FileContent content = core::FileContent::LinesWithCrLf(lines);
    std::string buffer = content.PieceBuffer();
    const std::size_t capacity = buffer.capacity();
    const char* const room = buffer.data();
    std::string joined;
    EXPECT_EQ(content.ForEachPiece(
                  [&joined](std::string_view piece) {
                      joined += piece;
                      return 0;
                  },
                  buffer),
              0);
    EXPECT_EQ(buffer.capacity(), capacity);
    EXPECT_EQ(buffer.data(), room);
    EXPECT_TRUE(content == joined);
}

}  // namespace
