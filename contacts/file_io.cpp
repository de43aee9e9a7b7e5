/*
 * Reads, compares and replaces whole files. Reads by path open through OpenRegularFile, which
 * refuses anything but a regular file; errors travel up as errno values until ReadFileBytes turns
 * them into a UserError. Line breaks are normalised only in ReadText, and both writers hand
 * finished bytes to ReplaceFile.
 */
#include "contacts/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "contacts/atomic_file.h"
#include "contacts/line_format.h"
#include "contacts/messages.h"
#include "contacts/user_error.h"

namespace contacts {
namespace {

// Closes the descriptor on every way out of a scope; copying is barred because two owners would
// close the same number twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// stat follows symbolic links, so a link to a directory counts as a directory; a failure reads as
// false.
bool StatIs(const std::string& path, mode_t type) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == type;
}

}  // namespace

// On success the caller owns fd and must close it; on failure fd is -1 and the errno value is
// returned.
int OpenRegularFile(const std::string& path, int& fd) {
    // O_NONBLOCK so that opening a FIFO returns at once; it is refused below.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        fd = -1;
        return error;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        fd = -1;
        return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    }
    return 0;
}

// On an error bytes keeps its unfilled room, so callers must check the result before using it.
template <typename Bytes>
int ReadToEnd(int fd, Bytes& bytes, std::size_t sizeHint) {
    bytes.resize(sizeHint);
    std::size_t filled = 0;
    for (;;) {
        // Only a read of 0 proves the end, so an exact hint grows the buffer too: 100 bytes become
        // 65636, the next read gives 0, and the final resize restores 100.
        if (filled == bytes.size()) {
            bytes.resize(bytes.size() + 65536);  // the file grew since its size was taken
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return errno;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return 0;
}

template <typename Bytes>
int ReadRegularFile(const std::string& path, Bytes& bytes) {
    int fd = -1;
    if (const int error = OpenRegularFile(path, fd); error != 0) {
        return error;
    }
    FileDescriptor file(fd);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        return errno;
    }
    return ReadToEnd(file.get(), bytes, static_cast<std::size_t>(info.st_size));
}

template <typename Bytes>
Bytes ReadFileBytes(const std::string& path) {
    Bytes bytes;
    if (ReadRegularFile(path, bytes) != 0) {
        throw UserError(messages::kCannotOpen, path);
    }
    return bytes;
}

// The template bodies live in this file, so a caller with a new byte type needs an instantiation
// here to link.
template int ReadToEnd(int, std::string&, std::size_t);
template int ReadRegularFile(const std::string&, std::string&);
template std::string ReadFileBytes(const std::string&);
template HugeString ReadFileBytes(const std::string&);

bool FileHolds(const std::string& path, const FileContent& content) {
    int fd = -1;
    if (OpenRegularFile(path, fd) != 0) {
        return false;
    }
    FileDescriptor file(fd);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 ||
        static_cast<std::size_t>(info.st_size) != content.size()) {
        return false;
    }
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    std::string chunk(kChunk, '\0');
    const int differs = content.ForEachPiece([&](std::string_view piece) {
        // The file position carries over between pieces, so they must come in content order; a
        // piece of 2.5 MiB is compared as 1, 1 and 0.5 MiB.
        while (!piece.empty()) {
            const std::size_t want = std::min(piece.size(), kChunk);
            std::size_t got = 0;
            while (got < want) {
                const ssize_t read = ::read(file.get(), chunk.data() + got, want - got);
                if (read < 0 && errno == EINTR) {
                    continue;
                }
                // An early end of the file and a read error both count as a difference.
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
    // The file may have grown after fstat; only a read of 0 shows that nothing follows the
    // content.
    return differs == 0 && ::read(file.get(), &extra, 1) == 0;
}

std::string ReadText(const std::string& path) { return NormalizeText(ReadFileBytes(path)); }

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    ReplaceFile(path, JoinLines(lines));
}

void WriteText(const std::string& path, std::string_view text) { ReplaceFile(path, text); }

bool IsDirectory(const std::string& path) { return StatIs(path, S_IFDIR); }

bool IsRegularFile(const std::string& path) { return StatIs(path, S_IFREG); }

}  // namespace contacts
