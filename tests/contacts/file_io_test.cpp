/*
 * Checks reading and writing of list files on disk: which paths cannot be opened, where lines end,
 * and which bytes are written. Results are compared as raw bytes through slurp, so a changed line
 * end shows up.
 */
#include "contacts/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "contacts/line_reader.h"
#include "contacts/user_error.h"
#include "support/temp_dir.h"

namespace {

using testing_support::slurp;
using testing_support::TempDir;
using namespace std::string_literals;

// Returns the message of the UserError, or a marker text that no expected message equals when
// reading succeeds.
std::string OpenErrorOf(const std::string& path) {
    try {
        contacts::ReadListLinesOrThrow(
            path, [] {}, [](std::string_view) {});
    } catch (const contacts::UserError& error) {
        return error.what();
    }
    return "<no error>";
}

TEST(FileIoTest, MissingFileFolderAndFifoFailWithTheOpenMessage) {
    TempDir dir;
    // A plain blocking open of a FIFO for reading waits for a writer, and none ever comes here;
    // the call has to fail instead of hanging.
    const std::string fifo = dir / "pipe.kontakt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {dir / "missing.kontakt", dir.mkdir("x.kontakt"), fifo}) {
        EXPECT_EQ(OpenErrorOf(path), "Datei " + path + " kann nicht geöffnet werden");
    }
}

TEST(FileIoTest, ReadsLinesAndTextByTheirRules) {
    TempDir dir;
    // The s suffix keeps the NUL inside the string. "\n\r" counts as two line ends, which gives
    // the empty line, "\r\n" as one, and the text stops at the NUL, so d is lost.
    const std::string path = dir.write("a.kontakt", "a\n\rb\r\nc\0d"s);
    std::vector<std::string> lines;
    contacts::ReadListLinesOrThrow(
        path, [] {}, [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "", "b", "c"}));
    EXPECT_EQ(contacts::ReadText(path), "a\r\n\r\nb\r\nc");
}

TEST(FileIoTest, WritesLinesWithCrLfAndTextByteForByte) {
    TempDir dir;
    const std::string lines = dir / "lines.txt";
    contacts::WriteLines(lines, {"a", "b"});
    EXPECT_EQ(slurp(lines), "a\r\nb\r\n");
    // Writing no lines over an existing file empties it.
    contacts::WriteLines(lines, {});
    EXPECT_EQ(slurp(lines), "");
    const std::string text = dir / "text.txt";
    contacts::WriteText(text, "a\r\nb");
    EXPECT_EQ(slurp(text), "a\r\nb");
}

}  // namespace
