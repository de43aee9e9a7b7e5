// What a run does with what writers killed outright left beside a file: a backup goes back only
// when it proves that it was taken for an interrupted write of exactly that file; everything
// else stays where it lies, is noted with its path, and is never deleted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "core/files/atomic_file.h"
#include "core/files/backup_proof.h"
#include "core/files/file_content.h"
#include "core/files/killed_writers.h"
#include "core/files/leftover_notes.h"
#include "core/files/temp_file.h"
#include "core/user_error.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::slurp;
using testing_support::TempDir;

constexpr std::size_t kBlock = core::kProofBlockSize;
constexpr uid_t kNobody = 65534;

bool IsRoot() { return ::geteuid() == 0; }

struct stat StatOf(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

// The notes a run hands on, gathered while this lives.
class Notes {
public:
    // The callback holds this, so the object has to stay at the address where it was built. Each
    // note is followed by a line break, which leaves text() empty exactly when no note came;
    // RunRows relies on that.
    Notes() : redirect_([this](const std::string& note) { notes_ += note + "\n"; }) {}
    const std::string& text() const { return notes_; }

private:
    // Must stay declared before redirect_: members are built in this order and destroyed in
    // reverse, so the string exists for as long as redirect_ does.
    std::string notes_;
    core::LeftoverNotesTo redirect_;
};

// A file held locked as its live writer holds it, until this goes.
class LockedByWriter {
public:
    // flock ties the lock to this open of the file, not to the process, so code in the same
    // process that opens the path again meets a foreign lock. That is how one test process can
    // play the live writer. The call waits until the lock is granted.
    explicit LockedByWriter(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
        ::flock(fd_, LOCK_EX);
    }
    ~LockedByWriter() { ::close(fd_); }
    LockedByWriter(const LockedByWriter&) = delete;
    LockedByWriter& operator=(const LockedByWriter&) = delete;

private:
    int fd_;
};

std::string NameOfOurs(const std::string& target, const char* kind) {
    return fs::path(core::HiddenPrefixBeside(target)).filename().string() + kind +
           core::UnpredictableSuffix();
}

// The backup an in-place write of next over previous keeps beside target, as it leaves it
// when killed; named as the file is named, identity as the file at identityOf is.
std::string MakeBackup(const TempDir& dir, const std::string& target, std::string_view previous,
                       std::string_view next, const std::string& identityOf,
                       const std::string& name) {
    const int fd = ::open(identityOf.c_str(), O_RDONLY | O_CLOEXEC);
    // The identity is taken from the open file, so identityOf has to exist already. Its bytes may
    // still change afterwards: RunRows calls this while the target is empty and fills it later.
    const std::optional<core::FileIdentity> identity = core::IdentityOf(fd);
    ::close(fd);
    const core::FileContent content(next);
    const std::string backup = dir / NameOfOurs(target, "bak");
    // The layout is the head followed by the previous bytes in full. Of the new content the head
    // gets just the length and the block digests, which is enough to recognise new blocks in a
    // torn file without storing them.
    const std::string bytes =
        core::BackupHead(name, *identity, previous, next.size(), core::BlockDigests(content)) +
        std::string(previous);
    dir.write(fs::path(backup).filename().string(), bytes);
    ::chmod(backup.c_str(), 0600);
    return backup;
}

// Three blocks and a bit of the previous whitelist, two and a half of the new one.
const std::string kPrevious = std::string(3 * kBlock + 100, 'o');
// Shorter than kPrevious by half a block and 100 bytes, so a finished write needs a final cut of
// the file, and its last block is a partial one. That gives the rows a state between the last new
// byte and the cut.
const std::string kNext = std::string(2 * kBlock + kBlock / 2, 'n');

// The file after an in-place write got newBytes far: Torn(kBlock) is one block of n, then two
// blocks and 100 bytes of o. Up to kNext.size() the length stays that of kPrevious; Torn(0) is
// kPrevious itself.
std::string Torn(std::size_t newBytes) {
    return kNext.substr(0, newBytes) + kPrevious.substr(newBytes);
}

// The first four values go through MakeBackup and differ from a true backup in one point at most,
// so a refused row shows which check refused it. RenamedSecret has no head at all.
enum class Backup {
    OfThisWrite,      // taken for the write of kNext over kPrevious into this file
    OfAnotherFile,    // the head names another inode
    ForAnotherName,   // the head names another file of the folder
    PreviousAltered,  // the previous bytes are not those the head's digest names
    RenamedSecret,    // someone renamed another file of ours to a backup's name
};

// after, backupStays and note describe a run with PutRight. Under ReportOnly, RunRows expects the
// file to keep present and the backup to stay, whatever they say.
struct Row {
    const char* what;
    std::string present;  // the file's bytes when the run comes
    Backup backup;
    bool writerAlive;    // still locked by its writer
    bool nobodysBackup;  // owned by another user than us and the file's owner
    bool secondName;     // the backup is a second name of another file
    std::string after;   // the file's bytes after the run
    bool backupStays;
    const char* note;  // a part of the note the run leaves, "" for none
};

std::vector<Row> Rows() {
    const std::string torn = Torn(kBlock);
    // The first three rows are put back with a note; in the next two the backup goes silently,
    // because the file is wholly old or wholly new; in the rest it stays. "killed before the cut"
    // holds two and a half blocks of n, then half a block and 100 bytes of o, so its length is
    // still the old one. The later write begins with all of kNext, yet its extra line makes it no
    // state the backup proves.
    return {
        {"killed after one block", torn, Backup::OfThisWrite, false, false, false, kPrevious, false,
         "aus der Sicherung"},
        {"killed after two blocks", Torn(2 * kBlock), Backup::OfThisWrite, false, false, false,
         kPrevious, false, "aus der Sicherung"},
        {"killed before the cut", kNext + kPrevious.substr(kNext.size()), Backup::OfThisWrite,
         false, false, false, kPrevious, false, "aus der Sicherung"},
        {"killed before a byte changed", kPrevious, Backup::OfThisWrite, false, false, false,
         kPrevious, false, ""},
        {"killed once the write was done", kNext, Backup::OfThisWrite, false, false, false, kNext,
         false, ""},
        {"changed in place since by another program (cp keeps the inode)", "*@legit.de\r\n",
         Backup::OfThisWrite, false, false, false, "*@legit.de\r\n", true, "jetzigen Inhalt"},
        {"a later write finished through the other name", kNext + "*@later.de\r\n",
         Backup::OfThisWrite, false, false, false, kNext + "*@later.de\r\n", true,
         "jetzigen Inhalt"},
        {"torn, but not on a block: no write of ours leaves that", Torn(kBlock + 1),
         Backup::OfThisWrite, false, false, false, Torn(kBlock + 1), true, "jetzigen Inhalt"},
        {"emptied since by another program: shorter than any write of ours leaves it", "",
         Backup::OfThisWrite, false, false, false, "", true, "jetzigen Inhalt"},
        {"taken of another inode (a file since replaced, a number reused)", torn,
         Backup::OfAnotherFile, false, false, false, torn, true, "gehört nicht"},
        {"taken of another file of the folder", torn, Backup::ForAnotherName, false, false, false,
         torn, true, "gehört nicht"},
        {"previous bytes altered", torn, Backup::PreviousAltered, false, false, false, torn, true,
         "keine Sicherung"},
        {"a secret renamed to a backup's name", torn, Backup::RenamedSecret, false, false, false,
         torn, true, "keine Sicherung"},
        {"its writer is still at work", torn, Backup::OfThisWrite, true, false, false, torn, true,
         ""},
        {"another user's backup", torn, Backup::OfThisWrite, false, true, false, torn, true,
         "keine Sicherung"},
        {"a second name of another file", torn, Backup::OfThisWrite, false, false, true, torn, true,
         "keine Sicherung"},
    };
}

std::string MakeRowBackup(const TempDir& dir, const std::string& target, const Row& row) {
    switch (row.backup) {
        case Backup::OfAnotherFile:
            // The name in the head is right but the identity is that of other.txt, so a match by
            // name alone would wrongly accept this backup.
            return MakeBackup(dir, target, kPrevious, kNext, dir.write("other.txt", "x"),
                              "twexlist.txt");
        case Backup::ForAnotherName:
            return MakeBackup(dir, target, kPrevious, kNext, target, "other.txt");
        case Backup::PreviousAltered: {
            const std::string backup =
                MakeBackup(dir, target, kPrevious, kNext, target, "twexlist.txt");
            std::string bytes = slurp(backup);
            // Replaces one o of the previous bytes and keeps the length, so a comparison of sizes
            // would not notice; the digest does.
            bytes.back() = 'X';
            dir.write(fs::path(backup).filename().string(), bytes);
            return backup;
        }
        case Backup::RenamedSecret: {
            const std::string backup = dir / NameOfOurs(target, "bak");
            // The rename keeps the content, which has no head, so the name is the one thing that
            // speaks for this file.
            fs::rename(dir.write("secret.txt", "root's secret\n"), backup);
            return backup;
        }
        case Backup::OfThisWrite:
            break;
    }
    return MakeBackup(dir, target, kPrevious, kNext, target, "twexlist.txt");
}

// The order of the setup matters. The target comes first, so that the backup can record its inode;
// present is written into that same inode afterwards; owner, second name and lock come last, when
// the setup no longer writes to the backup.
void RunRows(core::LeftoverAction action) {
    for (const Row& row : Rows()) {
        if (row.nobodysBackup && !IsRoot()) {
            continue;
        }
        SCOPED_TRACE(row.what);
        TempDir dir;
        const std::string target = dir.write("twexlist.txt", "");
        ::chmod(target.c_str(), 0644);
        // A second name of the target's inode. Reading the result through it shows that the bytes
        // were put back in place: had a new file been renamed over target, this name would still
        // show the old bytes.
        fs::create_hard_link(target, dir / "second-name.txt");
        const std::string backup = MakeRowBackup(dir, target, row);
        const std::string kept = slurp(backup);
        dir.write("twexlist.txt", row.present);
        if (row.nobodysBackup) {
            ASSERT_EQ(::chown(backup.c_str(), kNobody, kNobody), 0);
        }
        if (row.secondName) {
            fs::create_hard_link(backup, dir / "elsewhere.txt");
        }
        // Declared outside the if, so the lock holds through the run and the checks until this row
        // ends.
        std::optional<LockedByWriter> writer;
        if (row.writerAlive) {
            writer.emplace(backup);
        }
        const Notes notes;
        core::RecoverInterruptedWrite(target, action);
        const bool puts = action == core::LeftoverAction::PutRight;
        EXPECT_EQ(slurp(dir / "second-name.txt"), puts ? row.after : row.present);
        EXPECT_EQ(StatOf(target).st_mode & 07777, 0644u);
        EXPECT_EQ(fs::exists(backup), row.backupStays || !puts);
        if (fs::exists(backup)) {
            EXPECT_EQ(slurp(backup), kept);
        }
        if (puts) {
            // find with an empty note succeeds at position 0, so for silent rows the next check is
            // the one that counts.
            EXPECT_NE(notes.text().find(row.note), std::string::npos) << notes.text();
            EXPECT_EQ(notes.text().empty(), std::string_view(row.note).empty()) << notes.text();
        } else {
            // This includes rows where a real run is silent: for the file killed before a byte
            // changed, the check still announces what would happen to the backup.
            if (!row.backupStays) {
                EXPECT_NE(notes.text().find("würde"), std::string::npos) << notes.text();
            }
            // What a check compares with: the bytes a run would put back, else the file's own.
            const bool putBack = std::string_view(row.note) == "aus der Sicherung";
            EXPECT_EQ(core::BytesAfterRecovery(target),
                      putBack ? std::optional<std::string>(kPrevious) : std::nullopt);
        }
    }
}

TEST(KilledWriteRecoveryTest, ABackupGoesBackOnlyWhereItProvesAnInterruptedWriteOfThatFile) {
    RunRows(core::LeftoverAction::PutRight);
}

TEST(KilledWriteRecoveryTest, ACheckWritesNothingAndSaysWhatARunWouldDo) {
    RunRows(core::LeftoverAction::ReportOnly);
}

// A run over the contact folder finds backups by their names and takes the file to put right
// from the head: a head that names another file, or one outside the folder, is not ours.
TEST(KilledWriteRecoveryTest, AFolderPassPutsBackOnlyTheFileABackupIsNamedForBesideIt) {
    struct FolderRow {
        const char* what;
        const char* headName;  // the backup is named for a.kontakt
        bool putBack;
    };
    const std::vector<FolderRow> rows = {
        {"a backup of a list of the folder", "a.kontakt", true},
        {"its head names another list of the folder", "b.kontakt", false},
        {"its head names a list in a folder below", "unter/a.kontakt", false},
    };
    const std::string torn = Torn(kBlock);
    for (const FolderRow& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        const std::string target = dir.write("a.kontakt", kPrevious);
        // File name and identity of the backup belong to a.kontakt in each row; the name in the
        // head alone decides.
        const std::string backup = MakeBackup(dir, target, kPrevious, kNext, target, row.headName);
        // All three lists hold the same torn bytes, so putting back into the wrong one would show
        // in the checks below.
        for (const char* list : {"a.kontakt", "b.kontakt", "unter/a.kontakt"}) {
            dir.write(list, torn);
        }
        const Notes notes;
        EXPECT_FALSE(
            core::RecoverInterruptedWritesIn(dir.path(), core::LeftoverAction::PutRight));
        EXPECT_EQ(slurp(target), row.putBack ? kPrevious : torn);
        EXPECT_EQ(slurp(dir / "b.kontakt"), torn);
        EXPECT_EQ(slurp(dir / "unter/a.kontakt"), torn);
        EXPECT_EQ(fs::exists(backup), !row.putBack);
        EXPECT_EQ(notes.text().find(backup + " ist keine Sicherung") != std::string::npos,
                  !row.putBack)
            << notes.text();
    }
}

enum class Kind { File, LockedFile, Folder, Symlink, HardLink, NobodysFile };

struct Leftover {
    const char* what;
    std::string name;  // beside twexlist.txt
    Kind kind;
    bool goes;
};

// Each call draws new suffixes, so the caller must keep one result for both creating and checking.
// The order counts too: the test below picks the backup look-alike as rows[3].
std::vector<Leftover> Leftovers() {
    const std::string ours = ".twexlist.txt.tmp" + core::UnpredictableSuffix();
    return {
        {"temporary file of a killed writer", ours, Kind::File, true},
        {"temporary file of a live writer", ".twexlist.txt.tmp" + core::UnpredictableSuffix(),
         Kind::LockedFile, false},
        {"an admin's own backup", ".twexlist.txt.bak20240101", Kind::File, false},
        {"a backup's name holding something else",
         ".twexlist.txt.bak" + core::UnpredictableSuffix(), Kind::File, false},
        {"a folder of our naming", ".twexlist.txt.tmp" + core::UnpredictableSuffix(), Kind::Folder,
         false},
        {"a link of our naming", ".twexlist.txt.tmp" + core::UnpredictableSuffix(), Kind::Symlink,
         false},
        {"a second name of another file", ".twexlist.txt.tmp" + core::UnpredictableSuffix(),
         Kind::HardLink, false},
        {"another user's file of our naming", ".twexlist.txt.tmp" + core::UnpredictableSuffix(),
         Kind::NobodysFile, false},
        {"a name that is not ours", ".twexlist.txt.tmpnotours", Kind::File, false},
        {"another target's temporary file", ".other.txt.tmp" + core::UnpredictableSuffix(),
         Kind::File, false},
    };
}

void MakeLeftover(const TempDir& dir, const Leftover& row) {
    const std::string path = dir / row.name;
    switch (row.kind) {
        case Kind::Folder:
            dir.mkdir(row.name);
            break;
        case Kind::Symlink:
            fs::create_symlink(dir.write("elsewhere.txt", "x"), path);
            break;
        case Kind::HardLink:
            // secret.txt and the leftover are one inode with two names, so the link count is 2
            // although the name looks like ours.
            fs::create_hard_link(dir.write("secret.txt", "x"), path);
            break;
        case Kind::NobodysFile:
            dir.write(row.name, "x");
            EXPECT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
            break;
        // LockedFile lands here too: the caller locks it afterwards, because the lock has to
        // outlive this function.
        default:
            dir.write(row.name, "x");
    }
}

TEST(KilledWriteRecoveryTest, OnlyAbandonedTemporaryFilesOfOursGoWithARunThatReachesTheFile) {
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> runs = {
        {"a write", [](const std::string& target) { core::ReplaceFile(target, "new"); }},
        {"a run that only reads it",
         [](const std::string& target) { core::RecoverInterruptedWrite(target); }},
        {"a check",
         [](const std::string& target) {
             core::RecoverInterruptedWrite(target, core::LeftoverAction::ReportOnly);
         }},
    };
    const std::vector<Leftover> rows = Leftovers();
    for (const auto& [run, action] : runs) {
        TempDir dir;
        const std::string target = dir.write("twexlist.txt", "old");
        // LockedByWriter can be neither copied nor moved, hence the pointers. Filled before the
        // run and alive until the end of the round, so the locks still hold during the checks.
        std::vector<std::unique_ptr<LockedByWriter>> writers;
        for (const Leftover& row : rows) {
            if (row.kind == Kind::NobodysFile && !IsRoot()) {
                continue;
            }
            MakeLeftover(dir, row);
            if (row.kind == Kind::LockedFile) {
                writers.push_back(std::make_unique<LockedByWriter>(dir / row.name));
            }
        }
        const Notes notes;
        action(target);
        const bool isCheck = std::string_view(run) == "a check";
        for (const Leftover& row : rows) {
            if (row.kind == Kind::NobodysFile && !IsRoot()) {
                continue;
            }
            SCOPED_TRACE(std::string(run) + ": " + row.what);
            // symlink_status looks at the link itself, so the link is found whatever it points to.
            // For a check the expectation is true for each row; otherwise it is false just for the
            // abandoned temporary file.
            EXPECT_EQ(fs::exists(fs::symlink_status(dir / row.name)), !row.goes || isCheck);
        }
        EXPECT_EQ(slurp(dir / "elsewhere.txt"), "x");
        // The look-alike of our naming is named; the admin's own backup is no business of ours.
        EXPECT_NE(notes.text().find(rows[3].name + " ist keine Sicherung"), std::string::npos)
            << notes.text();
        EXPECT_EQ(notes.text().find("bak20240101"), std::string::npos) << notes.text();
    }
}

// A path unit or an inotify watch would run postmap after every unchanged cron run.
TEST(KilledWriteRecoveryTest, ARunThatFindsNothingToPutRightIsNotSeenAsAWrite) {
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"nothing beside it", ""},
        {"an admin's own backup", ".twexlist.txt.bak20240101"},
        {"a look-alike of our naming", ".twexlist.txt.bak" + core::UnpredictableSuffix()},
    };
    for (const auto& [what, besides] : rows) {
        SCOPED_TRACE(what);
        TempDir dir;
        const std::string target = dir.write("twexlist.txt", "*@old.de\r\n");
        if (!besides.empty()) {
            dir.write(besides, "*@old.de\r\n");
        }
        // Non-blocking, so that reading an empty queue gives -1 with EAGAIN instead of waiting for
        // an event that must not come.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        // Added after the setup writes, which therefore raise no event. IN_CLOSE_WRITE also fires
        // when a file opened for writing is closed unchanged, so recovery may not even open the
        // target for writing here.
        ASSERT_GE(::inotify_add_watch(watch, target.c_str(), IN_CLOSE_WRITE | IN_MODIFY), 0);
        const Notes notes;
        core::RecoverInterruptedWrite(target);
        alignas(inotify_event) char events[4096];
        EXPECT_EQ(::read(watch, events, sizeof events), -1);
        EXPECT_EQ(errno, EAGAIN);
        ::close(watch);
        if (!besides.empty()) {
            EXPECT_TRUE(fs::exists(dir / besides));
        }
    }
}

TEST(KilledWriteRecoveryTest, TwoTargetsWithALongCommonStartNeverShareLeftovers) {
    TempDir dir;
    // The names have 245 bytes of the 255 that Linux file systems commonly allow, which leaves ten
    // for a marking and a random suffix. They first differ in the 241st byte, so the prefixes have
    // to tell apart names that start alike for 240.
    const std::string common(240, 'w');
    const std::string first = dir.write(common + "1.txt", kNext);
    const std::string second = dir.write(common + "2.txt", "*@other.de\r\n");
    EXPECT_NE(core::HiddenPrefixBeside(first), core::HiddenPrefixBeside(second));
    const std::string backup =
        MakeBackup(dir, first, kPrevious, kNext, first, fs::path(first).filename().string());
    // Both ways of running over the second target must pass by the backup of the first, which goes
    // when its own target is visited.
    core::RecoverInterruptedWrite(second, core::LeftoverAction::ReportOnly);
    core::RecoverInterruptedWrite(second);
    EXPECT_TRUE(fs::exists(backup));
    core::RecoverInterruptedWrite(first);
    EXPECT_FALSE(fs::exists(backup));  // its write had finished
    EXPECT_EQ(slurp(first), kNext);
}

TEST(KilledWriteRecoveryTest, AHugePlantedBackupIsNamedAndLeftWithoutReadingIt) {
    TempDir dir;
    const std::string target = dir.write("twexlist.txt", "*@old.de\r\n");
    const std::string backup = dir / NameOfOurs(target, "bak");
    // Growing an empty file with truncate stores no data blocks, so the terabyte takes hardly any
    // room; reading it would still mean going through 2^40 bytes.
    ASSERT_EQ(
        ::truncate(dir.write(fs::path(backup).filename().string(), "").c_str(), off_t{1} << 40), 0)
        << "a sparse file of 1 TB";
    const Notes notes;
    EXPECT_NO_THROW(core::RecoverInterruptedWrite(target));
    EXPECT_NO_THROW(core::ReplaceFile(target, "*@new.de\r\n"));
    EXPECT_EQ(slurp(target), "*@new.de\r\n");
    EXPECT_EQ(fs::file_size(backup), std::uintmax_t{1} << 40);
    EXPECT_NE(notes.text().find(backup + " ist keine Sicherung dieses Programms"),
              std::string::npos)
        << notes.text();
}

// Killed anywhere, putting back leaves what an interrupted write leaves, so the next run ends it.
TEST(KilledWriteRecoveryTest, PuttingBackCutShortCanBeFinishedByTheNextRun) {
    TempDir dir;
    const std::string target = dir.write("twexlist.txt", kPrevious);
    const std::string backup = MakeBackup(dir, target, kPrevious, kNext, target, "twexlist.txt");
    // Putting back writes from the end: cut short after its first block, the file holds the new
    // bytes up to there and the previous ones after it.
    for (const std::size_t newBytes : {2 * kBlock, kBlock, std::size_t{0}}) {
        dir.write("twexlist.txt", Torn(newBytes));
        const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
        const int held = ::open(backup.c_str(), O_RDONLY | O_CLOEXEC);
        const core::BackupJudgement judgement = core::JudgeBackup(held, fd, "twexlist.txt");
        EXPECT_EQ(judgement.verdict, newBytes == 0 ? core::BackupVerdict::Untouched
                                                   : core::BackupVerdict::Interrupted);
        ::close(fd);
        ::close(held);
    }
    // The loop ended with the old bytes, so the file is torn again to give the run something to
    // finish.
    dir.write("twexlist.txt", Torn(2 * kBlock));
    core::RecoverInterruptedWrite(target);
    EXPECT_EQ(slurp(target), kPrevious);
    EXPECT_FALSE(fs::exists(backup));
}

}  // namespace
