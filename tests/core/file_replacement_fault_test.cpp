// Every way a target can resist being replaced, each checked for what matters to a mail filter
// reading it: the previous content or the new one whole, the node kind kept, owner and mode
// kept, the message, and no temporary file left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "core/files/atomic_file.h"
#include "core/files/write_signals.h"
#include "core/user_error.h"
#include "support/run_as_nobody.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::slurp;
using testing_support::TempDir;

// Replaces the target and returns the error message, or an empty string when the write succeeded.
// Exceptions other than UserError pass through and fail the test.
std::string MessageOf(const std::string& target, std::string_view bytes) {
    try {
        core::ReplaceFile(target, bytes);
    } catch (const core::UserError& error) {
        return error.what();
    }
    return "";
}

// Uses lstat, so a symbolic link is described itself and not what it points to. The struct starts
// zeroed, so a missing path does not give random values.
struct stat StatOf(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

// Names in folder that look like temporary files of ours.
std::vector<std::string> TempFilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Both marks are needed: a leading dot and ".tmp" somewhere in the name, as in
        // ".twexlist.txt.tmp1_0". Ordinary files of a test do not count.
        if (name.starts_with(".") && name.find(".tmp") != std::string::npos) {
            names.push_back(name);
        }
    }
    return names;
}

bool IsRoot() { return ::geteuid() == 0; }

// Counts the direct entries, folders and links included, so it also shows a leftover whose name
// TempFilesIn would not recognise.
std::size_t FileCount(const std::string& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// When statvfs fails the answer is false, and the test goes on rather than being skipped.
bool MountedNodev(const std::string& folder) {
    struct statvfs status {};
    return ::statvfs(folder.c_str(), &status) == 0 && (status.f_flag & ST_NODEV) != 0;
}

TEST(FileReplacementFaultTest, DeviceNodeIsWrittenAsAStreamAndStaysADevice) {
    if (!IsRoot()) {
        GTEST_SKIP() << "mknod of a device needs root";
    }
    TempDir dir;
    if (MountedNodev(dir.path())) {
        GTEST_SKIP() << dir.path() << " is mounted nodev: a device made there cannot be opened";
    }
    const std::string null = dir / "null";
    ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    const ino_t inode = StatOf(null).st_ino;
    EXPECT_EQ(MessageOf(null, "*@example.com\r\n"), "");
    EXPECT_TRUE(S_ISCHR(StatOf(null).st_mode));
    // Renaming a new file over the node would change its inode and leave a regular file, so type
    // and inode together show that the bytes went into the device itself.
    EXPECT_EQ(StatOf(null).st_ino, inode);
    EXPECT_TRUE(TempFilesIn(dir.path()).empty());
}

TEST(FileReplacementFaultTest, FifoIsWrittenAsAStream) {
    TempDir dir;
    const std::string fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a pipe normally blocks until the other end is open too, so the reader needs a thread
    // of its own. It reads until the writer closes the pipe, and the received string is looked at
    // only after the join.
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), {});
    });
    EXPECT_EQ(MessageOf(fifo, "*@example.com\r\n"), "");
    reader.join();
    EXPECT_EQ(received, "*@example.com\r\n");
    EXPECT_TRUE(S_ISFIFO(StatOf(fifo).st_mode));
}

TEST(FileReplacementFaultTest, SocketSymlinkLoopAndFolderCannotBeCreated) {
    TempDir dir;
    const std::string socketPath = dir / "socket";
    // Binding a Unix socket to a path creates the socket node there. The descriptor stays open to
    // the end of the test, while the two links that point at each other form a loop with no file
    // behind it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string loopA = dir / "a.txt";
    fs::create_symlink("b.txt", loopA);
    fs::create_symlink("a.txt", dir / "b.txt");

    for (const std::string& target : {socketPath, loopA, dir.mkdir("folder.txt")}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(MessageOf(target, "new"), "Datei " + target + " kann nicht erstellt werden");
    }
    // A refused write must leave the nodes as they were, so their kinds and the targets of both
    // links are checked again.
    EXPECT_TRUE(S_ISSOCK(StatOf(socketPath).st_mode));
    EXPECT_EQ(fs::read_symlink(loopA), "b.txt");
    EXPECT_EQ(fs::read_symlink(dir / "b.txt"), "a.txt");
    EXPECT_TRUE(TempFilesIn(dir.path()).empty());
    ::close(fd);
}

// A write follows as many links in a row as the kernel follows (40), and not one more.
TEST(FileReplacementFaultTest, AChainOfLinksIsFollowedAsFarAsTheKernelFollowsIt) {
    for (const int links : {40, 41}) {
        SCOPED_TRACE(std::to_string(links) + " links");
        TempDir dir;
        const std::string real = dir.write("real.txt", "old");
        std::string next = "real.txt";
        // Builds the chain from its far end: with 40 links, link40 points to real.txt, link39 to
        // link40, and so on. After the loop next is "link1", from which the write has to pass all
        // of them.
        for (int i = links; i > 0; --i) {
            const std::string name = "link" + std::to_string(i);
            fs::create_symlink(next, dir / name);
            next = name;
        }
        const std::string first = dir / next;
        const bool followed = links <= 40;
        EXPECT_EQ(MessageOf(first, "new"),
                  followed ? "" : "Datei " + first + " kann nicht erstellt werden");
        EXPECT_EQ(slurp(real), followed ? "new" : "old");
        // The write must go through to the real file; replacing the first link by a regular file
        // would break the chain.
        EXPECT_TRUE(fs::is_symlink(first));
    }
}

TEST(FileReplacementFaultTest, LongestNameIsStillReplacedThroughANewFile) {
    TempDir dir;
    // The name has 254 bytes and Linux allows 255, so a temporary name made by adding a dot and a
    // suffix to the whole name would not fit. The changed inode below shows that a new file was
    // used all the same.
    const std::string target = dir.write(std::string(250, 'w') + ".txt", "old");
    const ino_t inode = StatOf(target).st_ino;
    EXPECT_EQ(MessageOf(target, "new"), "");
    EXPECT_EQ(slurp(target), "new");
    EXPECT_NE(StatOf(target).st_ino, inode);
    EXPECT_TRUE(TempFilesIn(dir.path()).empty());
}

TEST(FileReplacementFaultTest, OwnerGroupAndModeOfTheReplacedFileAreKept) {
    if (!IsRoot()) {
        GTEST_SKIP() << "giving a file to another owner needs root";
    }
    TempDir dir;
    const std::string target = dir.write("twexlist.txt", "old");
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    // The setgid bit is part of the mode here, and the mask 07777 below compares it along with the
    // permissions while leaving out the file type.
    ASSERT_EQ(::chmod(target.c_str(), 02640), 0);
    EXPECT_EQ(MessageOf(target, "new"), "");
    const struct stat after = StatOf(target);
    EXPECT_EQ(slurp(target), "new");
    EXPECT_EQ(after.st_uid, 65534u);
    EXPECT_EQ(after.st_gid, 65534u);
    EXPECT_EQ(after.st_mode & 07777, 02640u);
}

TEST(FileReplacementFaultTest, HardLinkedFileIsWrittenInPlaceSoEveryNameSeesIt) {
    TempDir dir;
    // The old content is longer than the new one, so writing in place must also cut the file;
    // otherwise the tail of the old text would follow "short".
    const std::string target = dir.write("twexlist.txt", "a much longer previous content");
    const std::string other = dir / "other-name.txt";
    // With a second name on the same inode, a rename would give the new content to one name and
    // leave the old content under the other.
    fs::create_hard_link(target, other);
    EXPECT_EQ(MessageOf(target, "short"), "");
    EXPECT_EQ(slurp(target), "short");
    EXPECT_EQ(slurp(other), "short");
    EXPECT_TRUE(TempFilesIn(dir.path()).empty());
}

TEST(FileReplacementFaultTest, AnotherUsersFileIsWrittenInPlaceAndKeepsItsOwner) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    const std::string target = dir.write("twexlist.txt", "old");
    ::chmod(target.c_str(), 0666);
    const uid_t owner = StatOf(target).st_uid;
    {
        // The folder lets nobody create files, but a new file would belong to nobody, who cannot
        // give it to the previous owner. Only a write into the existing file keeps the owner. The
        // inner block ends the change of user before the checks.
        const testing_support::RunAsNobody nobody;
        EXPECT_EQ(MessageOf(target, "new"), "");
    }
    EXPECT_EQ(slurp(target), "new");
    EXPECT_EQ(StatOf(target).st_uid, owner);
    EXPECT_TRUE(TempFilesIn(dir.path()).empty());
}

// In a death-test child: writes more than the file size limit allows, prints the message.
void ReplaceOverLimit(const std::string& target, std::size_t bytes, rlim_t limit) {
    // This has to come before the limit is set: with SIGXFSZ at its default, crossing the limit
    // would kill the process instead of making the write fail with an error.
    core::PrepareProcessForFileWrites();
    const rlimit size{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &size);
    std::fputs(MessageOf(target, std::string(bytes, 'x')).c_str(), stderr);
    // Ends the child with the code the test expects, without running exit handlers or static
    // destructors copied from the parent. The message is already out, since stderr is unbuffered.
    std::_Exit(0);
}

TEST(FileReplacementFaultDeathTest, FailedInPlaceWritePutsThePreviousBytesBack) {
    TempDir dir;
    const std::string previous = "*@old.de\r\n*@older.de\r\n";
    const std::string target = dir.write("twexlist.txt", previous);
    // The second name forces the write in place, where the old bytes are overwritten and must be
    // restored. 64 KiB runs into the limit of 4096 bytes, while the 22 old bytes fit well below
    // it.
    fs::create_hard_link(target, dir / "link.txt");
    EXPECT_EXIT(ReplaceOverLimit(target, 64 * 1024, 4096), testing::ExitedWithCode(0),
                "^Stream-Schreibfehler: Datei zu groß$");
    EXPECT_EQ(slurp(target), previous);
    EXPECT_EQ(fs::file_size(target), previous.size());
    EXPECT_TRUE(TempFilesIn(dir.path()).empty());
}

TEST(FileReplacementFaultTest, InPlaceWriteLeavesNoBackupAndKeepsItsFile) {
    TempDir dir;
    const std::string target = dir.write("twexlist.txt", "*@old.de\r\n");
    fs::create_hard_link(target, dir / "second-name.txt");
    const ino_t inode = StatOf(target).st_ino;
    EXPECT_EQ(MessageOf(target, std::string(3 << 20, 'x')), "");
    EXPECT_EQ(StatOf(target).st_ino, inode);
    EXPECT_EQ(fs::file_size(dir / "second-name.txt"), std::size_t{3} << 20);
    // Just the two names of the one file remain, so a backup under whatever name would raise the
    // count.
    EXPECT_EQ(FileCount(dir.path()), 2u);
}

// One folder and link setup with the expected outcome. The test runs as root, so owner 0 stands
// for the writing user itself.
struct LinkRow {
    const char* what;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    bool followed;
};

// The kernel's rule for links in sticky world-writable folders, applied wherever others may
// write: whoever may write the folder must not choose where we write, whether the link is the
// file's last part ("shared/twexlist.txt -> safe/passwd") or a folder on the way
// ("shared/out -> safe", written as "shared/out/passwd").
TEST(FileReplacementFaultTest, ALinkSomeoneElseMayHavePlantedIsNotFollowed) {
    if (!IsRoot()) {
        GTEST_SKIP() << "links of another user need root";
    }
    constexpr uid_t kNobody = 65534;
    // In the refused rows the link belongs neither to us nor to the folder's owner, and others may
    // write the folder. Changing any one of these conditions makes the link acceptable, as the
    // last three rows show.
    const std::vector<LinkRow> rows = {
        {"another user's link in a sticky world-writable folder", 01777, 0, kNobody, false},
        {"another user's link in a world-writable folder", 0777, 0, kNobody, false},
        {"another user's link in a group-writable folder", 0775, 0, kNobody, false},
        {"another user's link in a folder only its owner writes", 0755, 0, kNobody, true},
        {"the folder owner's link in a sticky world-writable folder", 01777, kNobody, kNobody,
         true},
        {"our own link in a sticky world-writable folder", 01777, kNobody, 0, true},
    };
    for (const bool folderLink : {false, true}) {
        for (const LinkRow& row : rows) {
            SCOPED_TRACE(std::string(row.what) + (folderLink ? ", as a folder" : ", as the file"));
            TempDir dir;
            ::chmod(dir.path().c_str(), 0755);
            const std::string real = dir.write("safe/passwd", "root:x:0:0\n");
            ::chmod(real.c_str(), 0600);
            const std::string shared = dir.mkdir("shared");
            const std::string link = shared + (folderLink ? "/out" : "/twexlist.txt");
            // Either way the path ends at the same file, "safe/passwd": through a link to the
            // file, or through a link to its folder with "/passwd" added.
            fs::create_symlink(folderLink ? dir / "safe" : real, link);
            const std::string written = folderLink ? link + "/passwd" : link;
            ASSERT_EQ(::lchown(link.c_str(), row.linkOwner, row.linkOwner), 0);
            ASSERT_EQ(::chown(shared.c_str(), row.folderOwner, row.folderOwner), 0);
            // The mode is set explicitly because the umask may have taken bits away when the
            // folder was made.
            ASSERT_EQ(::chmod(shared.c_str(), row.folderMode), 0);
            EXPECT_EQ(MessageOf(written, "*@new.de\r\n"),
                      row.followed ? ""
                                   : "Datei " + written +
                                         " kann nicht erstellt werden: die Verknüpfung " + link +
                                         " gehört nobody, und in ihr Verzeichnis dürfen auch "
                                         "andere schreiben");
            EXPECT_EQ(slurp(real), row.followed ? "*@new.de\r\n" : "root:x:0:0\n");
            EXPECT_EQ(StatOf(real).st_mode & 07777, 0600u);
            // No temporary file may stay beside the real file either, which is where a write
            // through the link would leave one.
            EXPECT_EQ(FileCount(dir / "safe"), 1u);
            EXPECT_TRUE(fs::is_symlink(link));
        }
    }
}

// In a death-test child: a signal that ends the process in another thread while a write is in
// progress removes the temporary file first.
void EndBySignalDuringWrite(const std::string& tempPath) {
    core::PrepareProcessForFileWrites();
    std::thread killer;
    {
        core::WriteInProgress progress;
        // Registers the file by name only; nothing is written to it. AT_FDCWD means that the path
        // is resolved as in an ordinary open call.
        progress.setTemp(AT_FDCWD, tempPath.c_str());
        sigset_t none;
        sigemptyset(&none);
        // A new thread inherits the signal mask of its creator, so it first clears its own to be
        // sure that SIGTERM can be delivered there. Both threads then pause, and the process can
        // leave this function only by the signal.
        killer = std::thread([none] {
            ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
            ::kill(::getpid(), SIGTERM);
            ::pause();
        });
        ::pause();
    }
}

TEST(FileReplacementFaultDeathTest, SignalDuringAWriteLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string temp = dir.write(".twexlist.txt.tmp1_0", "partial");
    // Expecting death by SIGTERM, not a normal exit, shows that the clean-up does not swallow the
    // signal: the parent process still sees why the child ended.
    EXPECT_EXIT(EndBySignalDuringWrite(temp), testing::KilledBySignal(SIGTERM), "");
    EXPECT_FALSE(fs::exists(temp));
}

}  // namespace
