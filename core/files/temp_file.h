#pragma once

#include <sys/types.h>

#include <string>

#include "core/files/file_descriptor.h"

namespace core {

/// The folder a file is in ("." for a bare name).
std::string FolderOf(const std::string& file);

/// Makes a rename or removal in folder durable: without it a power loss may bring back the
/// previous name. A folder that cannot be synced changes nothing.
void SyncFolder(const std::string& folder);

/// The hidden name beside target that every file of ours for it starts with: "." + the target's
/// name + ".". A name too long for our suffixes to fit is shortened and ends in "~" and the start
/// of its digest, so that two targets never share their leftovers' names. Never ends in
/// ".kontakt".
std::string HiddenPrefixBeside(const std::string& target);

/// How many characters UnpredictableSuffix has.
inline constexpr std::size_t kUnpredictableSuffixSize = 16;

/// 16 lowercase hexadecimal digits from the kernel's randomness: a name beside a target that
/// nobody can take in advance.
std::string UnpredictableSuffix();

/// A new file beside a target, created exclusively under the name HiddenPrefixBeside + "tmp" +
/// UnpredictableSuffix,
/// locked by its writer for as long as it is open: a later run tells it from a live writer's
/// file by that lock, whatever process namespace the writer ran in. It is removed when it goes,
/// on every way out, unless it was moved into place.
class TempFile {
public:
    /// Creates it with the permission bits mode (less the umask); 0, or the error number.
    static int Create(const std::string& target, TempFile& temp, mode_t mode = 0666);

    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();

    int fd() const { return fd_.get(); }
    const std::string& path() const { return path_; }

    /// Renames it to destination; 0, or the error number. The lock is kept until it goes.
    int MoveTo(const std::string& destination);

    /// Renames it to destination unless a file of that name exists; 0, or the error number.
    int MoveToNewName(const std::string& destination);

    /// Removes it now, unless it was moved into place, and closes it.
    void Remove();

private:
    FileDescriptor fd_;
    std::string path_;
    bool ours_ = false;  // the name path_ still names the file we created
};

/// True when the file at fd (a regular file of ours) is no longer held by its writer's lock.
bool IsAbandoned(int fd);

}  // namespace core
