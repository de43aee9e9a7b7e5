#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace core {

/// Owns an open file descriptor and closes it when it goes, so no path out of a function, an
/// exception included, leaves a descriptor open (or a lock taken on it held).
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            static_cast<void>(close());
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { static_cast<void>(close()); }

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

    /// Closes now; 0, or the error number of close (a write error a network share reports
    /// only here).
    int close() {
        if (fd_ < 0) {
            return 0;
        }
        const int result = ::close(std::exchange(fd_, -1));
        return result == 0 ? 0 : errno;
    }

private:
    int fd_ = -1;
};

}  // namespace core
