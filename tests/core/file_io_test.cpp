/*
 * Tests reading and writing of whole files and of lists line by line, on real files in a temporary
 * folder. Failures are compared by their full German message, which the helpers catch and return
 * as a string, so that success and failure can be checked with one comparison. The rest covers
 * line breaks, which links a read may follow, the comparison of a file with prepared content, and
 * the memory a read takes.
 */
#include "core/files/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "core/lists/line_reader.h"
#include "core/lists/list_document.h"
#include "core/user_error.h"
#include "support/temp_dir.h"

namespace {

using testing_support::slurp;
using testing_support::TempDir;
using namespace std::string_literals;

// Only a UserError becomes a string; another exception would fail the calling test. The callback
// drops the lines, since just the outcome of opening counts here.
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
    // Nobody writes to this pipe, so a plain blocking open for reading would wait for ever. The
    // read has to refuse it instead.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {dir / "missing.kontakt", dir.mkdir("x.kontakt"), fifo}) {
        EXPECT_EQ(OpenErrorOf(path), "Datei " + path + " kann nicht geöffnet werden");
    }
}

// Reads by each way the lists and sources are read: the whole file (the editor's "Sortieren",
// an import, the shared providers), line by line (build, lint, explain), the editor's load.
const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> kReaders = {
    {"whole", [](const std::string& path) { static_cast<void>(core::ReadFileBytes(path)); }},
    {"lines",
     [](const std::string& path) {
         core::ReadNumberedListLinesOrThrow(path, [](std::string_view, std::size_t) {});
     }},
    {"editor", [](const std::string& path) { core::ListDocument().Load(path); }},
};

// An empty string means that the read succeeded, which lets the rows below state success and
// failure as one expected text.
std::string ReadErrorOf(const std::function<void(const std::string&)>& read,
                        const std::string& path) {
    try {
        read(path);
    } catch (const core::UserError& error) {
        return error.what();
    }
    return "";
}

// The link rule of writes holds for reads: a list a group member made a link to root's secret,
// in a folder she may write, is not read, as the last part or as a folder on the way; a link
// of ours or of the folder's owner, or one in a folder only its owner writes, is.
TEST(FileIoTest, ALinkSomeoneElseMayHavePlantedIsNotRead) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "links of another user need root";
    }
    // The expected message names the link's owner as "nobody", so this number must belong to the
    // user of that name on the system.
    constexpr uid_t kNobody = 65534;
    struct Row {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool followed;
    };
    const std::vector<Row> rows = {
        {"another user's link in a setgid group-writable folder", 02775, 0, kNobody, false},
        {"another user's link in a sticky world-writable folder", 01777, 0, kNobody, false},
        {"another user's link in a folder only its owner writes", 0755, 0, kNobody, true},
        {"the folder owner's link in a group-writable folder", 0775, kNobody, kNobody, true},
        {"our own link in a group-writable folder", 0775, kNobody, 0, true},
    };
    // Every row runs twice: with the link as the list file itself, and with it as a folder on the
    // way to the file.
    for (const bool folderLink : {false, true}) {
        for (const Row& row : rows) {
            // A fresh folder for each row, and one that others cannot write, so that the mode and
            // owner of "shared" alone decide the outcome.
            TempDir dir;
            ::chmod(dir.path().c_str(), 0755);
            const std::string secret = dir.write("safe/geheim.kontakt", "*@relay.example:pw\n");
            ::chmod(secret.c_str(), 0600);
            ::chmod((dir / "safe").c_str(), 0700);
            const std::string shared = dir.mkdir("shared");
            const std::string link = shared + (folderLink ? "/out" : "/geheim.kontakt");
            std::filesystem::create_symlink(folderLink ? dir / "safe" : secret, link);
            const std::string read = folderLink ? link + "/geheim.kontakt" : link;
            // lchown changes the link itself; chown would follow it and give away the file or
            // folder it points to.
            ASSERT_EQ(::lchown(link.c_str(), row.linkOwner, row.linkOwner), 0);
            ASSERT_EQ(::chown(shared.c_str(), row.folderOwner, row.folderOwner), 0);
            ASSERT_EQ(::chmod(shared.c_str(), row.folderMode), 0);
            for (const auto& [how, reader] : kReaders) {
                SCOPED_TRACE(std::string(row.what) + (folderLink ? ", as a folder, " : ", ") + how);
                // The message names two paths: the one asked for and the link that was refused.
                // They differ when the link is a folder, as in "shared/out/geheim.kontakt" and
                // "shared/out".
                EXPECT_EQ(ReadErrorOf(reader, read),
                          row.followed ? ""
                                       : "Datei " + read + " kann nicht geöffnet werden: die "
                                                           "Verknüpfung " + link +
                                             " gehört nobody, und in ihr Verzeichnis dürfen "
                                             "auch andere schreiben");
            }
        }
    }
}

TEST(FileIoTest, ReadsLinesByTheirRules) {
    TempDir dir;
    // LF ends "a", the lone CR right after it ends an empty line, CR LF ends "b", and the NUL cuts
    // the last line to "c". The s suffix keeps the bytes after the NUL in the string.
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
    // Writing no lines must also remove what the file held before, not leave the old two lines in
    // place.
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
    // The fourth byte from the end is the "d" of the last "de". The size stays the same and the
    // difference lies behind the long line, so a comparison that stopped at the size or after its
    // first read would miss it.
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
    // The slack allows for rounding by the allocator. A doubled capacity would be about 6 MiB
    // against a limit of 3 MiB and 4096 bytes.
    EXPECT_LT(bytes.capacity(), (std::size_t{3} << 20) + 4096);
}

}  // namespace
