#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/fast/huge_page_allocator.h"
#include "core/files/file_content.h"
#include "core/files/file_descriptor.h"
#include "core/files/file_failure.h"

namespace core {

/// All bytes of a regular file. A missing file, a folder, or anything that is not a regular
/// file (a FIFO would block) fails with "Datei %s kann nicht geöffnet werden". Bytes is
/// std::string, or HugeString for a file that may be large.
template <typename Bytes = std::string>
Bytes ReadFileBytes(const std::string& path);

/// Opens the regular file at path for reading into file (close-on-exec) by one walk
/// (WalkPath: a link others may have planted in a folder they may write is refused, the
/// failure's cause naming it and its owner), then opened in the folder the walk holds, not
/// following a link, never blocking on a FIFO, and judged on the descriptor opened: nothing,
/// or the failed step (Open; EISDIR for a folder, EINVAL for another kind of file that is not
/// regular). Every read of a file by its path goes through here.
std::optional<FileFailure> OpenFileForReading(const std::string& path, FileDescriptor& file);

/// OpenFileForReading with the error number alone: 0, or the error number.
int OpenRegularFile(const std::string& path, FileDescriptor& file);

/// Reads from fd's current offset to its end into bytes (sizeHint bytes are expected); returns
/// 0, or the error number of the read that failed.
template <typename Bytes>
int ReadToEnd(int fd, Bytes& bytes, std::size_t sizeHint);

/// Reads all bytes of a regular file into bytes; nothing, or the failed step: Open (EISDIR for
/// a folder, EINVAL for another kind of file that is not regular) or Read.
template <typename Bytes>
std::optional<FileFailure> ReadRegularFile(const std::string& path, Bytes& bytes);

/// Writes all of bytes to fd, at offset, or at the file's position when offset is -1; 0, or the
/// error number of the write that failed.
int WriteAll(int fd, std::string_view bytes, off_t offset = -1);

/// Makes the file at fd hold exactly bytes: written from its start, cut to their length and
/// synced; 0, or the error number of the failed step.
int OverwriteFile(int fd, std::string_view bytes);

/// True when path is a regular file that holds exactly content; read a megabyte at a time, so
/// a large file is never held whole. A file that cannot be read holds nothing.
bool FileHolds(const std::string& path, const FileContent& content);

/// Writes every line followed by CR LF, replacing the file atomically.
void WriteLines(const std::string& path, const std::vector<std::string>& lines);

/// Writes the text byte for byte, with no line break added, replacing the file atomically.
void WriteText(const std::string& path, std::string_view text);

/// True for an existing directory (links followed).
bool IsDirectory(const std::string& path);

/// True for an existing regular file (links followed).
bool IsRegularFile(const std::string& path);

}  // namespace core
