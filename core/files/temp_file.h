#pragma once

#include <sys/types.h>

#include <string>

#include "core/files/file_descriptor.h"

namespace core {

/// The folder a file is in ("." for a bare name).
std::string FolderOf(const std::string& file);

/// Makes a rename or removal in the folder held as dir durable: without it a power loss may
/// bring back the previous name. A folder that cannot be synced changes nothing.
void SyncFolder(int dir);

/// The hidden name that every file of ours for the file named name in the folder dir starts
/// with: "." + name + ".". A name too long for our suffixes to fit is shortened and ends in "~"
/// and the start of its digest, so that two targets never share their leftovers' names. Never
/// ends in ".kontakt".
std::string HiddenNamePrefix(int dir, const std::string& name);

/// HiddenNamePrefix of the file at target, as a path beside it.
std::string HiddenPrefixBeside(const std::string& target);

/// How many characters UnpredictableSuffix has.
inline constexpr std::size_t kUnpredictableSuffixSize = 16;

/// 16 lowercase hexadecimal digits from the kernel's randomness: a name beside a target that
/// nobody can take in advance.
std::string UnpredictableSuffix();

/// A new file beside a target, created exclusively under the name HiddenNamePrefix + "tmp" +
/// UnpredictableSuffix in the target's folder, held open as the target's walk left it,
/// locked by its writer for as long as it is open: a later run tells it from a live writer's
/// file by that lock, whatever process namespace the writer ran in. It is removed when it goes,
/// on every way out, unless it was moved into place.
class TempFile {
public:
    /// Creates it beside the file named target in the folder dir, with the permission bits mode
    /// (less the umask); 0, or the error number.
    static int Create(int dir, const std::string& target, TempFile& temp, mode_t mode = 0666);

    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();

    int fd() const { return fd_.get(); }
    /// Its folder, held open.
    int folder() const { return dir_.get(); }
    /// Its name in its folder.
    const std::string& name() const { return name_; }

    /// Renames it to destination in its folder; 0, or the error number. The lock is kept until
    /// it goes.
    int MoveTo(const std::string& destination);

    /// Renames it to destination in its folder unless a file of that name exists; 0, or the
    /// error number.
    int MoveToNewName(const std::string& destination);

    /// Removes it now, unless it was moved into place, and closes it.
    void Remove();

private:
    FileDescriptor dir_;
    FileDescriptor fd_;
    std::string name_;
    bool ours_ = false;  // name_ still names the file we created
};

/// True when the file at fd (a regular file of ours) is no longer held by its writer's lock.
bool IsAbandoned(int fd);

}  // namespace core
