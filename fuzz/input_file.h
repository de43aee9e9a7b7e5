#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

// The fuzz input as a regular file with a path, for the readers that take one: a memory file
// of this process, reached through /proc, so no run leaves a file behind.
class InputFile {
public:
    InputFile() : descriptor_(::memfd_create("fuzz-input", MFD_CLOEXEC)) {
        if (descriptor_ < 0) {
            std::abort();
        }
        path_ = "/proc/self/fd/" + std::to_string(descriptor_);
    }

    // Makes bytes the whole content and returns the path.
    const std::string& Holding(std::string_view bytes) {
        if (::ftruncate(descriptor_, 0) != 0 ||
            ::pwrite(descriptor_, bytes.data(), bytes.size(), 0) !=
                static_cast<ssize_t>(bytes.size())) {
            std::abort();
        }
        return path_;
    }

private:
    int descriptor_;
    std::string path_;
};
