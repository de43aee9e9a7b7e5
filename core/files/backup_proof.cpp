/*
 * Builds and reads the head that ties a backup to one write of one file, and restores from it.
 * BackupHead and ReadHead are the two sides of a single byte layout and have to change together.
 * JudgeBackup runs from cheap to costly: head, identity, digest of the previous bytes, then a
 * block by block comparison with the target. The judgement it returns carries the offset that
 * PreviousBytesIn turns into a reader for PutPreviousBack. Nothing is kept between calls;
 * descriptors belong to the caller, and positioned reads and writes leave their file offsets
 * alone.
 */
#include "core/files/backup_proof.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace core {
namespace {

constexpr std::string_view kMagic = "greylist-backup1";  // 16 bytes
constexpr std::size_t kDigestSize = sizeof(Sha256::Digest);
// 16 + 7 * 8 = 72 bytes; the name starts right after them.
constexpr std::size_t kFixedHeadSize = kMagic.size() + 7 * 8;  // magic, then seven numbers
constexpr std::uint64_t kMaxNameSize = 4096;
// Far beyond any whitelist; keeps the head's arithmetic clear of overflow.
constexpr std::uint64_t kMaxSize = std::uint64_t{1} << 50;

// Lowest byte first whatever the host's byte order: 258 becomes 02 01 and six zero bytes.
void AppendNumber(std::string& bytes, std::uint64_t number) {
    for (int shift = 0; shift < 64; shift += 8) {
        bytes.push_back(static_cast<char>(number >> shift));
    }
}

std::uint64_t NumberAt(const char* bytes) {
    std::uint64_t number = 0;
    for (int i = 7; i >= 0; --i) {
        // Without the unsigned cast a byte of 0x80 or more could be sign-extended and overwrite
        // the higher bytes already gathered.
        number = number << 8 | static_cast<unsigned char>(bytes[i]);
    }
    return number;
}

// The view points into digest, so it may be used only while that digest lives; a temporary lasts
// until the end of the full expression.
std::string_view AsBytes(const Sha256::Digest& digest) {
    return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

// Reads exactly size bytes at offset; 0, EIO when the file is shorter, or the error number.
int ReadAt(int fd, std::uint64_t offset, std::size_t size, char* into) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got =
            ::pread(fd, into + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A read of 0 is the end of the file. Reporting it as EIO keeps the loop from spinning on
        // a file shorter than expected.
        if (got <= 0) {
            return got < 0 ? errno : EIO;
        }
        done += static_cast<std::size_t>(got);
    }
    return 0;
}

// A short write is not an error: the loop goes on from the first byte not yet written. Returns 0
// or the error number.
int WriteAt(int fd, std::uint64_t offset, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                     static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0) {
            return errno;
        }
        done += static_cast<std::size_t>(put);
    }
    return 0;
}

// Rounds up: 0 bytes give 0 blocks, 1 and 4096 give 1, 4097 gives 2. The sum would wrap close to
// the top of the range, which is why ReadHead bounds the sizes first.
std::uint64_t BlockCount(std::uint64_t size) {
    return (size + kProofBlockSize - 1) / kProofBlockSize;
}

// The whole head as read: the fixed numbers, the name, and where the rest lies.
struct Head {
    FileIdentity identity;
    std::uint64_t oldSize = 0;
    std::uint64_t newSize = 0;
    std::string name;
    std::uint64_t blocksOffset = 0;  // the new bytes' block digests
    std::uint64_t oldDigestOffset = 0;
    std::uint64_t oldOffset = 0;
};

BackupJudgement Verdict(BackupVerdict verdict, int error = 0) {
    BackupJudgement judgement;
    judgement.verdict = verdict;
    judgement.error = error;
    return judgement;
}

// The head of backup, or the judgement that ends it (not ours, unreadable).
std::optional<BackupJudgement> ReadHead(int backup, Head& head) {
    struct stat info {};
    if (::fstat(backup, &info) != 0) {
        return Verdict(BackupVerdict::Unreadable, errno);
    }
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    std::array<char, kFixedHeadSize> fixed{};
    // Tested before the read, so that a short foreign file counts as NotABackup and not as
    // Unreadable through ReadAt's EIO.
    if (fileSize < kFixedHeadSize) {
        return Verdict(BackupVerdict::NotABackup);
    }
    if (const int error = ReadAt(backup, 0, fixed.size(), fixed.data()); error != 0) {
        return Verdict(BackupVerdict::Unreadable, error);
    }
    if (std::string_view(fixed.data(), kMagic.size()) != kMagic) {
        return Verdict(BackupVerdict::NotABackup);
    }
    const char* numbers = fixed.data() + kMagic.size();
    head.identity.device = NumberAt(numbers);
    head.identity.inode = NumberAt(numbers + 8);
    // A flag of its own keeps "no generation" apart from a generation of 0; the two compare as
    // different identities.
    const bool hasGeneration = NumberAt(numbers + 16) != 0;
    if (hasGeneration) {
        head.identity.generation = NumberAt(numbers + 24);
    }
    head.oldSize = NumberAt(numbers + 32);
    head.newSize = NumberAt(numbers + 40);
    const std::uint64_t nameSize = NumberAt(numbers + 48);
    // These numbers come from the file and may be anything. They are bounded before they enter the
    // offsets below or size the name's buffer.
    if (head.oldSize > kMaxSize || head.newSize > kMaxSize || nameSize > kMaxNameSize ||
        nameSize == 0) {
        return Verdict(BackupVerdict::NotABackup);
    }
    head.blocksOffset = kFixedHeadSize + nameSize;
    head.oldDigestOffset = head.blocksOffset + BlockCount(head.newSize) * kDigestSize;
    head.oldOffset = head.oldDigestOffset + kDigestSize;
    // The sizes must account for the file to the byte, so a backup cut short or with anything
    // appended is refused. With a 5-byte name, 5000 new bytes and 32-byte digests, the block
    // digests start at 77, the old digest at 141 and the previous bytes at 173; 100 previous bytes
    // then need a file of exactly 273.
    if (head.oldOffset + head.oldSize != fileSize) {
        return Verdict(BackupVerdict::NotABackup);
    }
    head.name.resize(nameSize);
    if (const int error = ReadAt(backup, kFixedHeadSize, nameSize, head.name.data()); error != 0) {
        return Verdict(BackupVerdict::Unreadable, error);
    }
    // The name must be a single entry of a folder; a separator, a NUL or a dot entry could lead
    // somewhere else once it is used in a path.
    if (head.name.find('/') != std::string::npos || head.name.find('\0') != std::string::npos ||
        head.name == "." || head.name == "..") {
        return Verdict(BackupVerdict::NotABackup);
    }
    return std::nullopt;
}

// Whether the previous bytes kept in the backup are those its head's digest names.
std::optional<BackupJudgement> CheckPreviousBytes(int backup, const Head& head) {
    // Hashed in pieces of 1 MiB, so memory use does not grow with the size of the backup.
    std::string piece(1 << 20, '\0');
    Sha256 hash;
    for (std::uint64_t offset = 0; offset < head.oldSize; offset += piece.size()) {
        const auto size =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), head.oldSize - offset));
        if (const int error = ReadAt(backup, head.oldOffset + offset, size, piece.data());
            error != 0) {
            return Verdict(BackupVerdict::Unreadable, error);
        }
        hash.Update(std::string_view(piece.data(), size));
    }
    Sha256::Digest kept{};
    if (const int error =
            ReadAt(backup, head.oldDigestOffset, kDigestSize, reinterpret_cast<char*>(kept.data()));
        error != 0) {
        return Verdict(BackupVerdict::Unreadable, error);
    }
    // The length check in ReadHead cannot see content that is wrong at the right length; this
    // digest can.
    return hash.Finish() == kept ? std::nullopt : std::optional(Verdict(BackupVerdict::NotABackup));
}

// Hands the previous bytes from offset into block, zeros past their end (where a write that
// reserved room for longer new bytes leaves zeros).
int PreviousOrZeros(const PreviousBytes& previous, std::uint64_t oldSize, std::uint64_t offset,
                    std::string& block) {
    std::fill(block.begin(), block.end(), '\0');
    if (offset >= oldSize) {
        return 0;
    }
    const auto size =
        static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), oldSize - offset));
    return previous(offset, size, block.data());
}

// The file's bytes against the write: how far the new bytes reach from its start, and where the
// last byte that is not the previous one (or a reserved zero) ends.
BackupJudgement CompareWithWrite(int backup, int target, const Head& head) {
    struct stat info {};
    if (::fstat(target, &info) != 0) {
        return Verdict(BackupVerdict::Unreadable, errno);
    }
    // The length is taken once. If the file shrinks during the comparison, ReadAt yields EIO and
    // the verdict is Unreadable.
    const auto size = static_cast<std::uint64_t>(info.st_size);
    const PreviousBytes previous = [backup, &head](std::uint64_t offset, std::size_t count,
                                                   char* into) {
        return ReadAt(backup, head.oldOffset + offset, count, into);
    };
    const std::uint64_t blocks = BlockCount(head.newSize);
    std::uint64_t newBlocks = 0;  // leading blocks that hold the new bytes
    bool stillNew = true;
    std::uint64_t lastChangeEnd = 0;
    std::string present(kProofBlockSize, '\0');
    std::string old(kProofBlockSize, '\0');
    for (std::uint64_t offset = 0; offset < size; offset += kProofBlockSize) {
        const auto length =
            static_cast<std::size_t>(std::min<std::uint64_t>(kProofBlockSize, size - offset));
        if (const int error = ReadAt(target, offset, length, present.data()); error != 0) {
            return Verdict(BackupVerdict::Unreadable, error);
        }
        const std::uint64_t block = offset / kProofBlockSize;
        // Counting stops at the first block that is not new; a matching block further on does not
        // extend the leading run.
        if (stillNew && block < blocks) {
            const std::uint64_t newEnd = std::min(offset + kProofBlockSize, head.newSize);
            Sha256::Digest expected{};
            if (const int error = ReadAt(backup, head.blocksOffset + block * kDigestSize,
                                         kDigestSize, reinterpret_cast<char*>(expected.data()));
                error != 0) {
                return Verdict(BackupVerdict::Unreadable, error);
            }
            // A block that the file's end cuts off cannot match. The length test comes first
            // because present still holds bytes of the preceding block beyond what was just read.
            stillNew = newEnd <= size &&
                       Sha256::Of(std::string_view(present.data(), newEnd - offset)) == expected;
            newBlocks += stillNew ? 1 : 0;
        }
        if (const int error = PreviousOrZeros(previous, head.oldSize, offset, old); error != 0) {
            return Verdict(BackupVerdict::Unreadable, error);
        }
        // Searched backwards, so the first difference met is the block's last. Later blocks
        // overwrite the value, which ends up just past the file's last changed byte, or 0 if
        // nothing differs.
        for (std::size_t i = length; i > 0; --i) {
            if (present[i - 1] != old[i - 1]) {
                lastChangeEnd = offset + i;
                break;
            }
        }
    }
    // The last block may be short: with 5000 new bytes, two matching blocks reach to 5000, not
    // 8192, and one reaches to 4096.
    const std::uint64_t newEnd = newBlocks == blocks ? head.newSize : newBlocks * kProofBlockSize;
    BackupJudgement judgement;
    judgement.name = head.name;
    judgement.oldSize = head.oldSize;
    judgement.oldOffset = head.oldOffset;
    // An interrupted write may have lengthened the file up to the new size but not yet shortened
    // it. From 10000 to 5000 bytes, the file still has 10000 until the final cut.
    const bool lengthOfAWrite =
        head.oldSize <= size && size <= std::max(head.oldSize, head.newSize);
    // The order matters: where old and new bytes are equal, both this and the next case hold, and
    // Finished wins.
    if (newBlocks == blocks && size == head.newSize) {
        judgement.verdict = BackupVerdict::Finished;
    } else if (lastChangeEnd == 0 && size == head.oldSize) {
        judgement.verdict = BackupVerdict::Untouched;
    } else if (lengthOfAWrite && lastChangeEnd <= newEnd) {
        judgement.verdict = BackupVerdict::Interrupted;
    } else {
        judgement.verdict = BackupVerdict::MovedOn;
    }
    return judgement;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return std::nullopt;
    }
    FileIdentity identity;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    // The kernel writes an int; an inode number reused for a new file gets a new generation.
    long generation = 0;
    // A file system without generations makes this fail; the identity then rests on device and
    // inode alone.
    if (::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0) {
        identity.generation = static_cast<std::uint32_t>(generation);
    }
    return identity;
}

// Pieces need not line up with blocks. Two pieces of 3000 bytes: the second gives 1096 to complete
// the first block, and its other 1904 form the short last one.
std::vector<Sha256::Digest> BlockDigests(const FileContent& content) {
    std::vector<Sha256::Digest> digests;
    digests.reserve(static_cast<std::size_t>(BlockCount(content.size())));
    Sha256 hash;
    std::size_t filled = 0;
    content.ForEachPiece([&](std::string_view piece) {
        while (!piece.empty()) {
            const std::size_t taken = std::min(piece.size(), kProofBlockSize - filled);
            hash.Update(piece.substr(0, taken));
            piece.remove_prefix(taken);
            if ((filled += taken) == kProofBlockSize) {
                digests.push_back(hash.Finish());
                hash = Sha256();
                filled = 0;
            }
        }
        return 0;
    });
    // Empty content gets no digest, in step with BlockCount(0).
    if (filled > 0) {
        digests.push_back(hash.Finish());
    }
    return digests;
}

// The caller puts the previous bytes directly after this head. newBlocks must hold
// BlockCount(newSize) digests and name 1 to 4096 bytes, or ReadHead refuses the result.
std::string BackupHead(std::string_view name, const FileIdentity& identity,
                       std::string_view previous, std::uint64_t newSize,
                       const std::vector<Sha256::Digest>& newBlocks) {
    std::string head(kMagic);
    AppendNumber(head, identity.device);
    AppendNumber(head, identity.inode);
    AppendNumber(head, identity.generation ? 1 : 0);
    AppendNumber(head, identity.generation.value_or(0));
    AppendNumber(head, previous.size());
    AppendNumber(head, newSize);
    AppendNumber(head, name.size());
    head += name;
    for (const Sha256::Digest& digest : newBlocks) {
        head += AsBytes(digest);
    }
    head += AsBytes(Sha256::Of(previous));
    return head;
}

// The digest of the previous bytes is not checked here, so the name and offsets rest on the head's
// own sizes alone.
BackupJudgement ReadBackupHead(int backup) {
    Head head;
    if (auto ended = ReadHead(backup, head)) {
        return *ended;
    }
    BackupJudgement judgement = Verdict(BackupVerdict::Finished);
    judgement.name = head.name;
    judgement.oldSize = head.oldSize;
    judgement.oldOffset = head.oldOffset;
    return judgement;
}

BackupJudgement JudgeBackup(int backup, int target, std::string_view name) {
    Head head;
    if (auto ended = ReadHead(backup, head)) {
        return *ended;
    }
    const std::optional<FileIdentity> identity = IdentityOf(target);
    if (!identity) {
        // IdentityOf is empty only when fstat failed, so errno is still that call's; no other call
        // may come in between.
        return Verdict(BackupVerdict::Unreadable, errno);
    }
    // Decided before any content is hashed. Only the name is filled in; size and offset stay 0, so
    // this judgement cannot serve PreviousBytesIn.
    if (head.name != name || !(head.identity == *identity)) {
        BackupJudgement other = Verdict(BackupVerdict::OtherFile);
        other.name = head.name;
        return other;
    }
    if (auto ended = CheckPreviousBytes(backup, head)) {
        return *ended;
    }
    return CompareWithWrite(backup, target, head);
}

int PutPreviousBack(int target, std::uint64_t oldSize, const PreviousBytes& previous) {
    struct stat info {};
    if (::fstat(target, &info) != 0) {
        return errno;
    }
    // The larger length covers both directions: a tail past the previous end is zeroed, and a file
    // that is too short is filled up.
    const std::uint64_t end = std::max(static_cast<std::uint64_t>(info.st_size), oldSize);
    std::string present(kProofBlockSize, '\0');
    std::string old(kProofBlockSize, '\0');
    // Going backwards keeps the pattern CompareWithWrite accepts: new bytes in front, previous
    // ones behind. For 10000 bytes the offsets are 8192 (1808 bytes), 4096 and 0. The counter
    // stops at 1 because it is unsigned.
    for (std::uint64_t block = BlockCount(end); block > 0; --block) {
        const std::uint64_t offset = (block - 1) * kProofBlockSize;
        const auto length =
            static_cast<std::size_t>(std::min<std::uint64_t>(kProofBlockSize, end - offset));
        if (const int error = PreviousOrZeros(previous, oldSize, offset, old); error != 0) {
            return error;
        }
        const ssize_t got = ::pread(target, present.data(), length, static_cast<off_t>(offset));
        // A failed or short read is no error here; the block is simply written.
        if (got == static_cast<ssize_t>(length) &&
            std::memcmp(present.data(), old.data(), length) == 0) {
            continue;  // already the previous bytes: no write
        }
        if (const int error = WriteAt(target, offset, std::string_view(old.data(), length));
            error != 0) {
            return error;
        }
    }
    // The cut comes after all blocks. By then the tail is zeros, which a later judgement takes for
    // reserved room if the run is killed before this point.
    if (static_cast<std::uint64_t>(info.st_size) != oldSize &&
        ::ftruncate(target, static_cast<off_t>(oldSize)) != 0) {
        return errno;
    }
    return ::fsync(target) == 0 ? 0 : errno;
}

// Only the descriptor number and the start offset are captured: backup must stay open while the
// function is in use, but the judgement may go. It must be one with oldOffset filled in, or the
// head would be read as content.
PreviousBytes PreviousBytesIn(int backup, const BackupJudgement& judgement) {
    const std::uint64_t start = judgement.oldOffset;
    return [backup, start](std::uint64_t offset, std::size_t size, char* into) {
        return ReadAt(backup, start + offset, size, into);
    };
}

}  // namespace core
