/*
 * Puts rotated logs in reading order and streams each one to a callback line by line. OpenLog
 * gives zlib a descriptor of its own, and zlib passes plain text through unchanged, so
 * ReadLogLines has one path for plain files, compressed files and standard input. Data moves in
 * fixed blocks; only a line that crosses a block end is copied into a second buffer. Failures to
 * open or read leave as exceptions, while lines that are too long are merely counted.
 */
#include "core/sources/log_files.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "core/files/error_cause.h"
#include "core/files/file_descriptor.h"
#include "core/files/file_failure.h"
#include "core/files/file_io.h"
#include "core/messages.h"
#include "core/user_error.h"

namespace core {
namespace {

constexpr std::size_t kBlock = std::size_t{256} << 10;
// Longer than any line a mail server or journalctl writes for one message.
constexpr std::size_t kMostLine = std::size_t{1} << 20;

// The rotation number of "mail.log.3" or "mail.log.3.gz"; 0 for none.
unsigned long RotationNumber(std::string_view path) {
    std::string_view name = path.substr(path.rfind('/') + 1);
    if (name.ends_with(".gz")) {
        name.remove_suffix(3);
    }
    const std::size_t dot = name.rfind('.');
    // At most six digits count, which keeps the number from overflowing; "mail.log.20260105" has
    // eight and ranks as 0, like a current log.
    if (dot == std::string_view::npos || dot + 1 == name.size() || dot + 7 < name.size()) {
        return 0;
    }
    unsigned long number = 0;
    for (const char c : name.substr(dot + 1)) {
        if (c < '0' || c > '9') {
            return 0;
        }
        number = number * 10 + static_cast<unsigned long>(c - '0');
    }
    return number;
}

struct GzCloser {
    void operator()(gzFile file) const { gzclose(file); }
};
using GzFile = std::unique_ptr<gzFile_s, GzCloser>;

GzFile OpenLog(const std::string& path) {
    int fd = -1;
    if (path == "-") {
        // gzclose closes the descriptor it was given, so a duplicate keeps standard input itself
        // open.
        fd = ::dup(STDIN_FILENO);
        if (fd < 0) {
            throw UserError(messages::log::kCannotReadStdin);
        }
    } else {
        FileDescriptor file;
        if (const int error = OpenRegularFile(path, file); error != 0) {
            throw FileError(FileFailure{FileFailure::Step::Open, error, path});
        }
        // file keeps its own descriptor; the duplicate passes to zlib and outlives this block.
        fd = ::dup(file.get());
        if (fd < 0) {
            throw FileError(FileFailure{FileFailure::Step::Open, errno, path});
        }
    }
    // From here on the handle owns fd. Only when gzdopen fails does fd still have to be closed by
    // hand.
    GzFile log(gzdopen(fd, "rb"));
    if (!log) {
        ::close(fd);
        throw UserError(messages::kOutOfMemory);
    }
    // zlib accepts a new buffer size only before the first read.
    gzbuffer(log.get(), kBlock);
    return log;
}

// Why a gzip stream cannot be read, in German.
std::string GzipCause(int error) {
    // For Z_ERRNO the cause is in errno, so this has to run before another call overwrites it.
    switch (error) {
        case Z_ERRNO:
            return ErrorCause(errno);
        case Z_MEM_ERROR:
            return messages::kOutOfMemory;
        case Z_BUF_ERROR:
            return messages::log::kGzipCutShort;
        default:
            return messages::log::kGzipDamaged;
    }
}

std::string ShownName(const std::string& path) {
    return path == "-" ? std::string(messages::log::kStdinName) : path;
}

}  // namespace

std::vector<std::string> OldestFirst(std::vector<std::string> files) {
    std::stable_sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        // Descending numbers put "mail.log.4.gz" before "mail.log.1", and files ranked 0 last.
        return RotationNumber(a) > RotationNumber(b);
    });
    return files;
}

std::size_t ReadLogLines(const std::string& path,
                         const std::function<void(std::string_view, std::size_t)>& take) {
    const GzFile log = OpenLog(path);
    std::string buffer(kBlock, '\0');
    std::string line;  // a line that crosses blocks
    bool overlong = false;
    std::size_t number = 0;
    std::size_t passedOver = 0;
    // Ends one line. The view given to take points into buffer or line, so it holds only during
    // the call.
    const auto finish = [&](std::string_view text) {
        // Lines passed over are numbered too, so later numbers still match the file.
        ++number;
        if (overlong) {
            ++passedOver;
            overlong = false;
            return;
        }
        if (text.ends_with('\r')) {
            text.remove_suffix(1);
        }
        take(text, number);
    };
    for (;;) {
        const int got = gzread(log.get(), buffer.data(), static_cast<unsigned>(buffer.size()));
        int error = Z_OK;
        gzerror(log.get(), &error);
        // A stream cut short is reported with the bytes before the cut.
        if (got < 0 || (error != Z_OK && error != Z_STREAM_END)) {
            throw UserError(
                FormatMessage(messages::log::kCannotRead, {ShownName(path), GzipCause(error)}));
        }
        if (got == 0) {
            break;
        }
        std::string_view block(buffer.data(), static_cast<std::size_t>(got));
        for (std::size_t end = block.find('\n'); end != std::string_view::npos;
             end = block.find('\n')) {
            // A line that lies whole within the block is passed on without a copy.
            if (line.empty()) {
                finish(block.substr(0, end));
            } else {
                line.append(block.substr(0, end));
                finish(line);
                line.clear();
            }
            block.remove_prefix(end + 1);
        }
        // The limit is checked only where a block ends inside a line: four full blocks of 256 KiB
        // are kept, a fifth without LF makes the line overlong. Its text is dropped, and the flag
        // stays set until finish sees its end.
        if (overlong || line.size() + block.size() > kMostLine) {
            overlong = true;
            line.clear();
        } else {
            line.append(block);
        }
    }
    // The last line may lack an LF. An overlong one has left line empty, so the flag is checked as
    // well.
    if (!line.empty() || overlong) {
        finish(line);
    }
    return passedOver;
}

}  // namespace core
