/*
 * Opens, reads, compares and writes regular files. Reading by path starts in OpenFileForReading,
 * which judges the descriptor it opened and not the path; ReadRegularFile then takes the size from
 * that descriptor and has ReadToEnd fill the buffer, and ReadFileBytes turns a failure into an
 * exception. WriteAll and OverwriteFile work on an open descriptor and return error numbers, while
 * WriteLines and WriteText leave the replacing to ReplaceFile.
 */
#include "core/files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/files/atomic_file.h"
#include "core/files/link_walk.h"
#include "core/text/line_format.h"

namespace core {
namespace {

// A failed stat gives false whatever its reason, so false does not prove that nothing exists at
// path.
bool StatIs(const std::string& path, mode_t type) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == type;
}

}  // namespace

std::optional<FileFailure> OpenFileForReading(const std::string& path, FileDescriptor& file) {
    WalkedPath walked;
    if (auto failure = WalkPath(path, FileFailure::Step::Open, walked)) {
        return failure;
    }
    // Never blocking: a FIFO opens at once and is refused below.
    struct stat info {};
    FileDescriptor opened = OpenInFolder(walked, O_RDONLY, info);
    if (!opened.isOpen()) {
        return FileFailure{FileFailure::Step::Open, errno, path};
    }
    if (!S_ISREG(info.st_mode)) {
        return FileFailure{FileFailure::Step::Open, S_ISDIR(info.st_mode) ? EISDIR : EINVAL, path};
    }
    // Handed over only after every check, so a failure leaves the caller's descriptor as it was.
    file = std::move(opened);
    return std::nullopt;
}

int OpenRegularFile(const std::string& path, FileDescriptor& file) {
    const std::optional<FileFailure> failure = OpenFileForReading(path, file);
    return failure ? failure->error : 0;
}

// One read into buffer at most size bytes long, EINTR retried; the bytes read, or -1.
ssize_t ReadSome(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

template <typename Bytes>
int ReadToEnd(int fd, Bytes& bytes, std::size_t sizeHint) {
    // Exactly the expected size: a string grown past it would double its capacity.
    bytes.resize(sizeHint);
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ReadSome(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            // After a failure bytes still has the hinted length with an unread tail, so its
            // content must not be used.
            return errno;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    // Falling short of the hint means that read has already reported the end. A full buffer proves
    // nothing, so reading goes on; a hint of 0, as files under /proc report, leaves all the
    // reading to the loop below.
    if (filled < sizeHint) {
        return 0;
    }
    // The file grew since its size was taken: only then does the string grow.
    char more[65536];
    for (;;) {
        const ssize_t got = ReadSome(fd, more, sizeof more);
        if (got < 0) {
            return errno;
        }
        if (got == 0) {
            return 0;
        }
        bytes.append(more, static_cast<std::size_t>(got));
    }
}

template <typename Bytes>
std::optional<FileFailure> ReadRegularFile(const std::string& path, Bytes& bytes) {
    FileDescriptor file;
    if (auto failure = OpenFileForReading(path, file)) {
        return failure;
    }
    struct stat info {};
    const int error = ::fstat(file.get(), &info) != 0
                          ? errno
                          : ReadToEnd(file.get(), bytes, static_cast<std::size_t>(info.st_size));
    if (error != 0) {
        return FileFailure{FileFailure::Step::Read, error, path};
    }
    return std::nullopt;
}

template <typename Bytes>
Bytes ReadFileBytes(const std::string& path) {
    Bytes bytes;
    if (const auto failure = ReadRegularFile(path, bytes)) {
        throw FileError(*failure);
    }
    return bytes;
}

// The templates are defined here and not in the header, so another Bytes type, or a direct call of
// the first two with HugeString from another source file, needs its own line here or the program
// does not link.
template int ReadToEnd(int, std::string&, std::size_t);
template std::optional<FileFailure> ReadRegularFile(const std::string&, std::string&);
template std::string ReadFileBytes(const std::string&);
template HugeString ReadFileBytes(const std::string&);

bool FileHolds(const std::string& path, const FileContent& content) {
    FileDescriptor file;
    if (OpenRegularFile(path, file) != 0) {
        return false;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 ||
        static_cast<std::size_t>(info.st_size) != content.size()) {
        return false;
    }
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    std::string chunk(kChunk, '\0');
    // A piece may be far larger than the chunk, as whole bytes come in one piece: 2.5 MiB are
    // compared as 1, 1 and 0.5 MiB. The descriptor's position carries over from piece to piece, so
    // the pieces must come in file order.
    const int differs = content.ForEachPiece([&](std::string_view piece) {
        while (!piece.empty()) {
            const std::size_t want = std::min(piece.size(), kChunk);
            std::size_t got = 0;
            while (got < want) {
                const ssize_t read = ::read(file.get(), chunk.data() + got, want - got);
                if (read < 0 && errno == EINTR) {
                    continue;
                }
                // An end that comes early, in a file cut since fstat, counts as a difference, as
                // does a read error.
                if (read <= 0) {
                    return 1;
                }
                got += static_cast<std::size_t>(read);
            }
            if (std::string_view(chunk.data(), want) != piece.substr(0, want)) {
                return 1;
            }
            piece.remove_prefix(want);
        }
        return 0;
    });
    char extra = 0;
    // The file must end here as well; one that grew after fstat would otherwise match by its first
    // bytes.
    return differs == 0 && ::read(file.get(), &extra, 1) == 0;
}

int WriteAll(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t written = offset < 0 ? ::write(fd, bytes.data(), bytes.size())
                                           : ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return errno;
        }
        // Without this, a write that takes nothing would repeat forever; no errno is set for it,
        // so EIO stands in.
        if (written == 0) {
            return EIO;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        // A short write goes on where it stopped: 4 of 10 bytes written at offset 0 leave 6 for
        // offset 4. Without an offset, write moves the file's position itself.
        if (offset >= 0) {
            offset += written;
        }
    }
    return 0;
}

int OverwriteFile(int fd, std::string_view bytes) {
    if (const int error = WriteAll(fd, bytes, 0); error != 0) {
        return error;
    }
    // Cut after writing: 60 bytes over an old 100 leave bytes 60 to 99 in place until ftruncate.
    // The sync comes last so that it covers the new length too.
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd) != 0) {
        return errno;
    }
    return 0;
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    ReplaceFile(path, JoinLines(lines));
}

void WriteText(const std::string& path, std::string_view text) { ReplaceFile(path, text); }

bool IsDirectory(const std::string& path) { return StatIs(path, S_IFDIR); }

bool IsRegularFile(const std::string& path) { return StatIs(path, S_IFREG); }

}  // namespace core
