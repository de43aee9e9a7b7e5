/*
 * Resolves a path part by part into a held folder descriptor and a last name, then opens that name
 * relative to the descriptor. WalkPath keeps a queue of parts still to walk, and the text of a
 * followed link goes in at its front. Two views of the position must move together: the descriptor
 * dir, which decides what is opened, and walkedParts, which only supplies the text. OpenInFolder
 * takes the finished walk, whose kernelLink flag decides whether the last open may follow a link.
 */
#include "core/files/link_walk.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

#include "core/messages.h"
#include "core/user_error.h"

namespace core {
namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel follows them

// Puts the parts of path in front of pending, in order; empty parts and "." are dropped.
void PrependParts(std::string_view path, std::deque<std::string>& pending) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // A path ending in "/" makes one more pass with an empty part, which is dropped, so "a//b/"
    // yields a and b.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (const std::string_view part = path.substr(start, end - start);
            !part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        start = end + 1;
    }
    // Inserted as one block to keep the order: link text "x/y" before a pending z gives x, y, z.
    pending.insert(pending.begin(), parts.begin(), parts.end());
}

// The text of the link held as link (an O_PATH descriptor of the link itself).
std::string ReadLink(int link) {
    std::string text(256, '\0');
    for (;;) {
        const ssize_t length = ::readlinkat(link, "", text.data(), text.size());
        if (length < 0) {
            return {};
        }
        // readlinkat cuts long text without saying so, so a completely filled buffer counts as
        // cut: 256 bytes read into 256 are read again into 512.
        if (static_cast<std::size_t>(length) < text.size()) {
            text.resize(static_cast<std::size_t>(length));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

FileDescriptor OpenPath(int dir, const char* name) {
    // O_PATH together with O_NOFOLLOW yields a descriptor of a link itself instead of failing on
    // it.
    return FileDescriptor(::openat(dir, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

bool IsProcFolder(int dir) {
    struct statfs info {};
    return ::fstatfs(dir, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

// The parts walked so far as a path.
std::string Joined(bool absolute, const std::vector<std::string>& parts) {
    std::string text = absolute ? "/" : "";
    for (const std::string& part : parts) {
        text += (text.empty() || text == "/" ? "" : "/") + part;
    }
    return text.empty() ? "." : text;
}

// The cause of a refused link: the link's path, its owner, why.
std::string RefusedLink(const std::string& link, uid_t owner) {
    return FormatMessage(messages::kRefusedLink, {link, UserName(owner)});
}

}  // namespace

std::string WalkedPath::Path() const {
    if (name == ".") {
        return folderPath;
    }
    // Avoids "./x" and "//x": folder "/" with name "etc" gives "/etc".
    return folderPath == "." ? name : folderPath + (folderPath == "/" ? "" : "/") + name;
}

bool OthersMayWrite(int dir) {
    struct stat folder {};
    return ::fstat(dir, &folder) != 0 || (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

std::string UserName(uid_t uid) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[1024];
    // An entry too large for the buffer makes the lookup fail, and the number is used instead.
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
        return found->pw_name;
    }
    return std::to_string(uid);
}

std::optional<FileFailure> WalkPath(const std::string& path, FileFailure::Step step,
                                    WalkedPath& walked) {
    const auto failed = [&path, step](int error, std::string cause = {}) {
        return FileFailure{step, error, path, std::move(cause)};
    };
    if (path.empty()) {
        return failed(ENOENT);
    }
    walked.kernelLink = false;
    bool absolute = path.starts_with('/');
    FileDescriptor dir = OpenPath(AT_FDCWD, absolute ? "/" : ".");
    if (!dir.isOpen()) {
        return failed(errno);
    }
    std::deque<std::string> pending;
    PrependParts(path, pending);
    std::vector<std::string> walkedParts;
    // Stays "." when the walk ends on a folder without a last name, as for "/" or "a/b/..", which
    // gives folder a.
    std::string last = ".";
    int hops = 0;
    while (!pending.empty()) {
        std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == "..") {
            // Opened from the folder held, so after a followed link this is the parent of the
            // link's destination, as the kernel has it.
            if (!(dir = OpenPath(dir.get(), "..")).isOpen()) {
                return failed(errno);
            }
            // The text follows suit: "a/.." cancels out, a relative "../.." keeps both parts, and
            // ".." at the root adds nothing.
            if (!walkedParts.empty() && walkedParts.back() != "..") {
                walkedParts.pop_back();
            } else if (!absolute) {
                walkedParts.push_back(part);
            }
            continue;
        }
        // Opened before it is looked at: what is decided on is what is used.
        FileDescriptor node = OpenPath(dir.get(), part.c_str());
        struct stat info {};
        if (!node.isOpen() || ::fstat(node.get(), &info) != 0) {
            // Only the very last part may be missing; after a dangling link that is the last part
            // of the link's text, in the folder it points to.
            if (errno == ENOENT && pending.empty()) {
                last = std::move(part);  // a file to be made
                break;
            }
            return failed(errno);
        }
        if (S_ISLNK(info.st_mode)) {
            if (++hops > kMaxLinkHops) {
                return failed(ELOOP);
            }
            struct stat folder {};
            // A folder that cannot be examined counts against the link. In a world-writable folder
            // of root's, user 1000 follows links owned by 1000 or root, but not one owned by 1001.
            const bool foreign =
                OthersMayWrite(dir.get()) && info.st_uid != ::geteuid() &&
                (::fstat(dir.get(), &folder) != 0 || info.st_uid != folder.st_uid);
            if (foreign) {
                walkedParts.push_back(part);
                return failed(EACCES, RefusedLink(Joined(absolute, walkedParts), info.st_uid));
            }
            const std::string next = ReadLink(node.get());
            if (next.empty()) {
                return failed(errno != 0 ? errno : ENOENT);
            }
            // /proc/self/fd/1 to a pipe, a memfd or a deleted file: its text names no path.
            if (pending.empty() && IsProcFolder(dir.get()) &&
                (!next.starts_with('/') ||
                 ::faccessat(AT_FDCWD, next.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) != 0)) {
                last = std::move(part);
                walked.kernelLink = true;
                break;
            }
            // Relative text goes on from dir, still the folder holding the link; absolute text
            // restarts descriptor and written path at the root.
            if (next.starts_with('/')) {
                absolute = true;
                walkedParts.clear();
                if (!(dir = OpenPath(AT_FDCWD, "/")).isOpen()) {
                    return failed(errno);
                }
            }
            PrependParts(next, pending);
            continue;
        }
        // A folder as last part is not entered: dir stays its parent and the name is kept.
        if (pending.empty()) {
            last = std::move(part);
            break;
        }
        if (!S_ISDIR(info.st_mode)) {
            return failed(ENOTDIR);
        }
        walkedParts.push_back(std::move(part));
        dir = std::move(node);
    }
    walked.folder = std::move(dir);
    walked.folderPath = Joined(absolute, walkedParts);
    walked.name = std::move(last);
    return std::nullopt;
}

FileDescriptor OpenInFolder(const WalkedPath& walked, int flags, struct stat& info) {
    const int follow = walked.kernelLink ? 0 : O_NOFOLLOW;
    FileDescriptor file(::openat(walked.folder.get(), walked.name.c_str(),
                                 flags | follow | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen() || ::fstat(file.get(), &info) != 0) {
        return {};
    }
    // Other kinds, such as a FIFO, keep O_NONBLOCK, so later reads or writes on them can end in
    // EAGAIN.
    if (S_ISREG(info.st_mode)) {
        const int status = ::fcntl(file.get(), F_GETFL);
        if (status < 0 || ::fcntl(file.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
            return {};
        }
    }
    return file;
}

}  // namespace core
