#pragma once

#include <string>
#include <string_view>

namespace testing_support {

/// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    /// The folder's path, without a trailing "/".
    const std::string& path() const { return path_; }

    /// path() + "/" + relative.
    std::string operator/(std::string_view relative) const;

    /// Writes bytes to relative (folders created as needed) and returns its full path.
    std::string write(std::string_view relative, std::string_view bytes) const;

    /// Creates the folder relative (with parents) and returns its full path.
    std::string mkdir(std::string_view relative) const;

private:
    std::string path_;
};

/// The bytes of a file, or "<missing>" when it cannot be read.
std::string slurp(const std::string& path);

}  // namespace testing_support
