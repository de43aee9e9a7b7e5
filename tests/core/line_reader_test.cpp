#include "core/lists/line_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <stdexcept>

#include "core/text/line_format.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

std::vector<std::string> Streamed(const std::string& path, std::size_t pieceSize,
                                  core::ListReading* reading = nullptr) {
    std::vector<std::string> lines;
    EXPECT_EQ(core::ReadListLines(
                  path, [] {}, [&](std::string_view line) { lines.emplace_back(line); }, reading,
                  pieceSize),
              0);
    return lines;
}

// Pieces of every small size put each break, CR LF pair and NUL on a piece border somewhere.
TEST(ReadListLinesTest, GivesTheLinesOfTheWholeFileReaderForEveryPieceSize) {
    TempDir dir;
    std::mt19937 random(4711);
    const char alphabet[] = {'a', 'b', '\r', '\n', '\r', '\n', '\0', 'x'};
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        const std::size_t length = random() % 40;
        for (std::size_t i = 0; i < length; ++i) {
            const char c = alphabet[random() % sizeof alphabet];
            if (c != '\0' || round % 3 == 0) {
                bytes.push_back(c);
            }
        }
        const std::string path = dir.write("a.kontakt", bytes);
        for (const std::size_t pieceSize : {1, 2, 3, 5, 64}) {
            ASSERT_EQ(Streamed(path, pieceSize), core::SplitLines(bytes))
                << testing::PrintToString(bytes) << " in pieces of " << pieceSize;
        }
    }
}

// The lines stay those of the reading rules; only their numbers follow what an editor shows.
TEST(ReadNumberedListLinesTest, NumbersLinesAsAnEditorShowsThem) {
    TempDir dir;
    using Numbered = std::vector<std::pair<std::string, std::size_t>>;
    struct Case {
        const char* name;
        std::string bytes;
        Numbered lines;
    };
    const Case cases[] = {
        {"LF", "a\nb\nc", {{"a", 1}, {"b", 2}, {"c", 3}}},
        {"CR LF", "a\r\nb\r\n", {{"a", 1}, {"b", 2}}},
        {"lone CR inside an LF list shares its line",
         "a\nb\rc\nd\n",
         {{"a", 1}, {"b", 2}, {"c", 2}, {"d", 3}}},
        {"lone CR inside a CR LF list", "a\r\nb\rc\r\nd", {{"a", 1}, {"b", 2}, {"c", 2}, {"d", 3}}},
        {"LF CR: the empty line and the next share a number",
         "a\n\rb\nc",
         {{"a", 1}, {"", 2}, {"b", 2}, {"c", 3}}},
        {"CR breaks alone", "a\rb\rc", {{"a", 1}, {"b", 2}, {"c", 3}}},
        {"empty lines count", "\n\na\n", {{"", 1}, {"", 2}, {"a", 3}}},
    };
    for (const Case& c : cases) {
        const std::string path = dir.write("a.kontakt", c.bytes);
        for (const std::size_t pieceSize : {1, 2, 3, 64}) {
            SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(pieceSize));
            Numbered lines;
            EXPECT_EQ(core::ReadNumberedListLines(
                          path,
                          [&](std::string_view line, std::size_t number) {
                              lines.emplace_back(line, number);
                          },
                          nullptr, pieceSize),
                      0);
            EXPECT_EQ(lines, c.lines);
        }
    }
}

TEST(ReadListLinesTest, TellsWhereANulStoppedTheReading) {
    TempDir dir;
    struct Case {
        std::string bytes;
        std::uint64_t offset;
        bool startsLine;
    };
    using namespace std::string_literals;
    const Case cases[] = {{"a\r\nb\0c"s, 4, false},
                          {"a\r\n\0c"s, 3, true},
                          {"\0"s, 0, true},
                          {"abc"s, UINT64_MAX, false}};
    for (const Case& c : cases) {
        for (const std::size_t pieceSize : {1, 2, 4096}) {
            core::ListReading reading;
            Streamed(dir.write("a.kontakt", c.bytes), pieceSize, &reading);
            EXPECT_EQ(reading.nulOffset, c.offset);
            EXPECT_EQ(reading.nulStartsLine, c.startsLine);
            EXPECT_EQ(reading.fileSize, c.bytes.size());
            EXPECT_TRUE(c.bytes.starts_with(reading.head));
            if (pieceSize > c.bytes.size()) {
                EXPECT_EQ(reading.head, c.bytes);  // the whole first piece, past the NUL too
            }
        }
    }
}

TEST(ReadListLinesTest, ASparseFileOfZerosIsNotReadBeyondItsFirstPiece) {
    TempDir dir;
    const std::string path = dir.write("zeros.kontakt", "a@b.de\r\n");
    std::filesystem::resize_file(path, std::uint64_t{64} << 30);  // 64 GB, all holes
    core::ListReading reading;
    EXPECT_EQ(Streamed(path, 256 * 1024, &reading), std::vector<std::string>{"a@b.de"});
    EXPECT_EQ(reading.nulOffset, 8u);
}

// The room for a long line follows the file's size, and a sparse file's size says nothing of
// what it holds: 64 GB of room asked for a 3 MB line failed as "out of memory".
TEST(ReadListLinesTest, ALongFirstLineOfAHugeSparseFileIsReadWithoutRoomForTheWholeFile) {
    TempDir dir;
    const std::string line(3 << 20, 'x');
    const std::string path = dir.write("sparse.kontakt", line + "\r\n");
    std::filesystem::resize_file(path, std::uint64_t{64} << 30);
    EXPECT_EQ(Streamed(path, 256 * 1024), std::vector<std::string>{line});
}

std::size_t OpenDescriptors() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                      std::filesystem::directory_iterator()));
}

// A caller that stops at a line by throwing (a list too long, memory running out) must not
// cost a descriptor per list: a run over thousands of lists would run out of them.
TEST(ReadListLinesTest, ALineCallbackThatThrowsLeavesNoDescriptorOpen) {
    TempDir dir;
    const std::string path = dir.write("a.kontakt", "*@a.de\r\n*@b.de\r\n");
    const std::size_t before = OpenDescriptors();
    for (int i = 0; i < 100; ++i) {
        EXPECT_THROW(core::ReadListLines(
                         path, [] {}, [](std::string_view) { throw std::runtime_error("stop"); }),
                     std::runtime_error);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
