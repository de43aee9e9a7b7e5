#include "core/files/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/lists/line_reader.h"
#include "core/user_error.h"
#include "support/temp_dir.h"

namespace {

using testing_support::slurp;
using testing_support::TempDir;
using namespace std::string_literals;

std::string OpenErrorOf(const std::string& path) {
    try {
        core::ReadNumberedListLinesOrThrow(path, [](std::string_view, std::size_t) {});
    } catch (const core::UserError& error) {
        return error.what();
    }
    return "<no error>";
}

TEST(FileIoTest, MissingFileFolderAndFifoFailWithTheOpenMessage) {
    TempDir dir;
    const std::string fifo = dir / "pipe.kontakt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {dir / "missing.kontakt", dir.mkdir("x.kontakt"), fifo}) {
        EXPECT_EQ(OpenErrorOf(path), "Datei " + path + " kann nicht geöffnet werden");
    }
}

TEST(FileIoTest, ReadsLinesByTheirRules) {
    TempDir dir;
    const std::string path = dir.write("a.kontakt", "a\n\rb\r\nc\0d"s);
    std::vector<std::string> lines;
    core::ReadNumberedListLinesOrThrow(
        path, [&](std::string_view line, std::size_t) { lines.emplace_back(line); });
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "", "b", "c"}));
}

TEST(FileIoTest, WritesLinesWithCrLfAndTextByteForByte) {
    TempDir dir;
    const std::string lines = dir / "lines.txt";
    core::WriteLines(lines, {"a", "b"});
    EXPECT_EQ(slurp(lines), "a\r\nb\r\n");
    core::WriteLines(lines, {});
    EXPECT_EQ(slurp(lines), "");
    const std::string text = dir / "text.txt";
    core::WriteText(text, "a\r\nb");
    EXPECT_EQ(slurp(text), "a\r\nb");
}

}  // namespace

namespace {

TEST(FileIoTest, FileHoldsOnlyExactlyTheContent) {
    TempDir dir;
    const std::string longLine((3 << 20) + 5, 'x');  // compared over several reads
    const std::vector<std::string_view> lines = {"*@a.de", longLine, "*@b.de"};
    const core::FileContent content = core::FileContent::LinesWithCrLf(lines);
    const std::string bytes = "*@a.de\r\n" + longLine + "\r\n*@b.de\r\n";
    std::string changed = bytes;
    changed[changed.size() - 4] = 'c';
    const std::pair<std::string, bool> cases[] = {
        {dir.write("same.txt", bytes), true},
        {dir.write("changed.txt", changed), false},
        {dir.write("shorter.txt", bytes.substr(1)), false},
        {dir.write("longer.txt", bytes + "x"), false},
        {dir / "missing.txt", false},
        {dir.mkdir("folder.txt"), false},
    };
    for (const auto& [path, holds] : cases) {
        EXPECT_EQ(core::FileHolds(path, content), holds) << path;
    }
}

}  // namespace

namespace {

// A string grown past the file's size doubles its capacity: a large whitelist would be held
// twice over.
TEST(FileIoTest, AFileIsReadIntoExactlyItsSize) {
    testing_support::TempDir dir;
    const std::string path = dir.write("twexlist.txt", std::string(3 << 20, 'x'));
    const std::string bytes = core::ReadFileBytes(path);
    EXPECT_EQ(bytes.size(), std::size_t{3} << 20);
    EXPECT_LT(bytes.capacity(), (std::size_t{3} << 20) + 4096);
}

}  // namespace
