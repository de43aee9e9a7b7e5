#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

/// The log files in the order to read them, oldest first: a rotated file's number counts
/// down ("mail.log.4.gz" … "mail.log.1"), a file without one (the current log, "-" for standard
/// input) comes last; files of the same rank keep the order given.
std::vector<std::string> OldestFirst(std::vector<std::string> files);

/// Calls take(line, number) for each line of a log file, plain or gzip-compressed, or of
/// standard input for "-"; lines end at LF, a CR before it is dropped. A line longer than a
/// fixed limit is passed over and counted in the return value, so memory stays bounded. A file
/// that cannot be opened or read, or a broken gzip stream, fails with a German message.
std::size_t ReadLogLines(const std::string& path,
                         const std::function<void(std::string_view, std::size_t)>& take);

}  // namespace core
