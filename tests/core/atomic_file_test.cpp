/*
 * Checks how a file gets new content as a whole. A replacement leaves no temporary file behind,
 * keeps the permission bits, goes through symlinks to the real file and waits while another writer
 * holds a flock on the target. Where the folder takes no new files, a writable target is written
 * in place; where that is impossible too, the old content stays and a UserError names the path.
 */
#include "core/files/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "core/user_error.h"
#include "support/run_as_nobody.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::slurp;
using testing_support::TempDir;

// Turns the outcome into text, so that a call which wrongly succeeds shows up as a mismatch.
// Exceptions of other types pass through and fail the test.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const core::UserError& error) {
        return error.what();
    }
    return "<no error>";
}

// Counts files and subfolders alike; the iterator leaves out "." and "..".
std::size_t FileCount(const std::string& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(ReplaceFileTest, CreatesAndReplacesWithoutLeavingTemporaryFiles) {
    TempDir dir;
    const std::string target = dir / "twexlist.txt";
    core::ReplaceFile(target, "first");
    core::ReplaceFile(target, "second");
    EXPECT_EQ(slurp(target), "second");
    // Only the target itself; a leftover temporary file would make it 2.
    EXPECT_EQ(FileCount(dir.path()), 1u);
}

TEST(ReplaceFileTest, KeepsPermissionBitsAndSymlinks) {
    TempDir dir;
    const std::string real = dir.write("real.txt", "old");
    ::chmod(real.c_str(), 0640);
    const std::string link = dir / "link.txt";
    // The relative target is resolved against the folder of the link, not the working directory.
    fs::create_symlink("real.txt", link);
    core::ReplaceFile(link, "new");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(slurp(real), "new");
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    // The mask drops the file type, which st_mode holds in its higher bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(ReplaceFileTest, DanglingSymlinkCreatesItsTarget) {
    TempDir dir;
    const std::string link = dir / "link.txt";
    fs::create_symlink("made.txt", link);
    core::ReplaceFile(link, "x");
    EXPECT_EQ(slurp(dir / "made.txt"), "x");
}

TEST(ReplaceFileTest, FolderOrMissingFolderCannotBeCreated) {
    TempDir dir;
    const std::string folder = dir.mkdir("out");
    EXPECT_EQ(MessageOf([&] { core::ReplaceFile(folder, "x"); }),
              "Datei " + folder + " kann nicht erstellt werden");
    const std::string missing = dir / "nope/twexlist.txt";
    EXPECT_EQ(MessageOf([&] { core::ReplaceFile(missing, "x"); }),
              "Datei " + missing + " kann nicht erstellt werden");
}

}  // namespace

namespace {

// The first writer holds the lock, then puts a new file in place: the second one waits, and
// then writes the new file, not the one it first found.
TEST(ReplaceFileTest, ASecondWriterWaitsForTheFirstAndWritesTheFileItLeft) {
    TempDir dir;
    const std::string target = dir.write("twexlist.txt", "old");
    // A flock belongs to the open file description, so it also blocks a second open of the same
    // file within this process.
    const int first = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(first, LOCK_EX), 0);
    // Atomic because one thread writes it while the other reads it.
    std::atomic<bool> written{false};
    std::thread second([&] {
        core::ReplaceFile(target, "second");
        written = true;
    });
    // Leaves the second writer time to finish if it did not wait for the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(written);
    // The rename must come before the close: closing frees the lock, and by then the path must
    // already lead to the new file.
    fs::rename(dir.write("first.txt", "first"), target);
    ::close(first);
    second.join();
    EXPECT_EQ(slurp(target), "second");
    EXPECT_EQ(FileCount(dir.path()), 1u);
}

TEST(ReplaceFileTest, ReadOnlyFileOrFolderIsNotReplaced) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string readOnly = dir.write("readonly.txt", "keep");
    ::chmod(readOnly.c_str(), 0444);
    const std::string locked = dir.mkdir("locked");
    const std::string inLocked = dir.write("locked/twexlist.txt", "keep");
    ::chmod(locked.c_str(), 0555);
    {
        // Root would get past these modes. The block ends before the folder is made writable again
        // and the contents are checked.
        const testing_support::RunAsNobody nobody;
        EXPECT_EQ(MessageOf([&] { core::ReplaceFile(readOnly, "new"); }),
                  "Datei " + readOnly + " kann nicht erstellt werden");
        EXPECT_EQ(MessageOf([&] { core::ReplaceFile(inLocked, "new"); }),
                  "Datei " + inLocked + " kann nicht erstellt werden");
    }
    ::chmod(locked.c_str(), 0755);
    EXPECT_EQ(slurp(readOnly), "keep");
    EXPECT_EQ(slurp(inLocked), "keep");
    EXPECT_EQ(FileCount(locked), 1u);
}

TEST(ReplaceFileTest, FileInAnUnwritableFolderIsWrittenInPlaceWhenItIsWritable) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string locked = dir.mkdir("locked");
    const std::string target = dir.write("locked/twexlist.txt", "old");
    ::chmod(target.c_str(), 0666);
    ::chmod(locked.c_str(), 0555);
    {
        // This user may write the file but create nothing beside it, so a temporary file with a
        // rename is no way to replace it.
        const testing_support::RunAsNobody nobody;
        core::ReplaceFile(target, "new");
    }
    ::chmod(locked.c_str(), 0755);
    EXPECT_EQ(slurp(target), "new");
}

}  // namespace
