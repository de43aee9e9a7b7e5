#include "core/files/link_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

#include "core/files/file_descriptor.h"

namespace core {
namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel follows them

// Puts the parts of path in front of pending, in order; empty parts and "." are dropped.
void PrependParts(std::string_view path, std::deque<std::string>& pending) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (const std::string_view part = path.substr(start, end - start);
            !part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        start = end + 1;
    }
    pending.insert(pending.begin(), parts.begin(), parts.end());
}

// Whether the link in the folder dir lets whoever may write that folder choose the file we
// write.
bool IsForeignLink(int dir, const struct stat& link) {
    struct stat folder {};
    if (::fstat(dir, &folder) != 0) {
        return true;
    }
    const bool othersMayWrite = (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return othersMayWrite && link.st_uid != ::geteuid() && link.st_uid != folder.st_uid;
}

std::string ReadLink(int dir, const char* name) {
    std::string text(256, '\0');
    for (;;) {
        const ssize_t length = ::readlinkat(dir, name, text.data(), text.size());
        if (length < 0) {
            return {};
        }
        if (static_cast<std::size_t>(length) < text.size()) {
            text.resize(static_cast<std::size_t>(length));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

FileDescriptor OpenPathFolder(int dir, const char* name) {
    return FileDescriptor(::openat(dir, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

}  // namespace

std::optional<FileFailure> FollowLinks(const std::string& path, std::string& target) {
    const auto failed = [&path](int error) {
        return FileFailure{FileFailure::Step::Create, error, path};
    };
    bool absolute = path.starts_with('/');
    FileDescriptor dir = OpenPathFolder(AT_FDCWD, absolute ? "/" : ".");
    if (!dir.isOpen()) {
        return failed(errno);
    }
    std::deque<std::string> pending;
    PrependParts(path, pending);
    std::vector<std::string> walked;
    int hops = 0;
    while (!pending.empty()) {
        const std::string part = std::move(pending.front());
        pending.pop_front();
        struct stat info {};
        if (part == ".." || ::fstatat(dir.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (part == ".." && (dir = OpenPathFolder(dir.get(), "..")).isOpen()) {
                if (!walked.empty() && walked.back() != "..") {
                    walked.pop_back();
                } else if (!absolute) {
                    walked.push_back(part);
                }
                continue;
            }
            walked.push_back(part);
            break;  // missing: the rest as written
        }
        if (S_ISLNK(info.st_mode)) {
            if (++hops > kMaxLinkHops) {
                return failed(ELOOP);
            }
            if (IsForeignLink(dir.get(), info)) {
                return failed(EACCES);
            }
            const std::string next = ReadLink(dir.get(), part.c_str());
            if (next.empty()) {
                return failed(errno != 0 ? errno : ENOENT);
            }
            if (next.starts_with('/')) {
                absolute = true;
                walked.clear();
                if (!(dir = OpenPathFolder(AT_FDCWD, "/")).isOpen()) {
                    return failed(errno);
                }
            }
            PrependParts(next, pending);
            continue;
        }
        walked.push_back(part);
        if (!pending.empty() && !(dir = OpenPathFolder(dir.get(), part.c_str())).isOpen()) {
            break;  // not a folder: the rest as written, for the write to fail on
        }
    }
    target = absolute ? "/" : "";
    for (const std::string& part : walked) {
        target += (target.empty() || target == "/" ? "" : "/") + part;
    }
    for (const std::string& part : pending) {
        target += (target.empty() || target == "/" ? "" : "/") + part;
    }
    if (target.empty()) {
        target = ".";
    }
    return std::nullopt;
}

}  // namespace core
