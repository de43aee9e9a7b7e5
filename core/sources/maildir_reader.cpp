// The Maildir reader: each message file of cur/ and new/ is read only up to the end of its
// header block.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/files/file_descriptor.h"
#include "core/files/error_cause.h"
#include "core/files/link_walk.h"
#include "core/files/open_folder.h"
#include "core/messages.h"
#include "core/sources/sent_mail.h"
#include "core/sources/sent_mail_tally.h"
#include "core/user_error.h"

namespace core {
namespace {

constexpr std::size_t kChunk = 16 * 1024;
// The most bytes of one message's header block that are read; a longer one is skipped.
constexpr std::size_t kMaxHeaderBlock = std::size_t{8} << 20;

// The flags of a message file name "unique:2,FLAGS"; lowercase letters are keywords.
MaildirFlags FlagsOf(std::string_view name) {
    MaildirFlags flags;
    const std::size_t info = name.rfind(":2,");
    if (info != std::string_view::npos) {
        const std::string_view letters = name.substr(info + 3);
        flags.deleted = letters.find('T') != std::string_view::npos;
        flags.draft = letters.find('D') != std::string_view::npos;
    }
    return flags;
}

// The names in a folder that are not hidden, sorted: a Maildir name starts with the time of
// delivery, so this is about the order the messages were stored in.
std::vector<std::string> MessageNames(DIR* directory) {
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(directory)) {
        if (entry->d_name[0] != '.') {
            names.emplace_back(entry->d_name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

enum class HeaderRead { Read, TooLarge, Unreadable };

// Reads the file name in folder up to the end of its header block (the first empty line)
// into header. Links are not followed and only regular files are read.
HeaderRead ReadHeaderBlock(int folder, const char* name, std::string& header) {
    header.clear();
    const FileDescriptor file(
        ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat status {};
    if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return HeaderRead::Unreadable;
    }
    while (true) {
        const std::size_t searchFrom = header.size() - std::min<std::size_t>(header.size(), 3);
        header.resize(header.size() + kChunk);
        ssize_t count;
        do {
            count = ::read(file.get(), header.data() + header.size() - kChunk, kChunk);
        } while (count < 0 && errno == EINTR);
        if (count < 0) {
            return HeaderRead::Unreadable;
        }
        header.resize(header.size() - kChunk + static_cast<std::size_t>(count));
        if (count == 0 || header.find("\n\n", searchFrom) != std::string::npos ||
            header.find("\n\r\n", searchFrom) != std::string::npos ||
            (searchFrom == 0 && (header.starts_with("\n") || header.starts_with("\r\n")))) {
            return HeaderRead::Read;
        }
        if (header.size() >= kMaxHeaderBlock) {
            return HeaderRead::TooLarge;
        }
    }
}

// Reads the messages of the folder subfolder ("cur" or "new") of the Maildir held as maildir
// (path: the Maildir as named).
void ReadFolder(int maildir, const std::string& path, const char* subfolder, SentMailTally& tally) {
    const OpenFolder listing = OpenFolderIn(maildir, subfolder);
    if (!listing) {
        throw UserError(messages::kCannotReadFolder, path + subfolder);
    }
    const int folder = ::dirfd(listing.get());
    std::string header;
    for (const std::string& name : MessageNames(listing.get())) {
        const std::string file = std::string(subfolder) + "/" + name;
        const MessagePlace place{file, 0};
        switch (ReadHeaderBlock(folder, name.c_str(), header)) {
            case HeaderRead::Read:
                tally.AddMessage(header, FlagsOf(name), place);
                break;
            case HeaderRead::TooLarge:
                tally.Skip(SentSkip::HeaderTooLarge, place);
                break;
            case HeaderRead::Unreadable:
                tally.Skip(SentSkip::UnreadableFile, place);
                break;
        }
    }
}

bool HasFolder(int dir, const char* name) {
    struct stat info {};
    return ::fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

// The Maildir at folder, reached by one walk (a link others may have planted in a folder they
// may write is refused, wherever it stands in the path) and held.
FileDescriptor OpenMaildir(const std::string& folder) {
    WalkedPath walked;
    if (const auto failure = WalkPath(folder, FileFailure::Step::Open, walked)) {
        throw failure->cause.empty()
            ? UserError(messages::kCannotReadFolder, folder)
            : UserError(WithCause(messages::kCannotReadFolder, failure->cause), folder);
    }
    FileDescriptor maildir(::openat(walked.folder.get(), walked.name.c_str(),
                                    O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!maildir.isOpen()) {
        throw UserError(messages::kCannotReadFolder, folder);
    }
    return maildir;
}

}  // namespace

SentMailReading ReadSentMaildir(const std::string& folder, const SentMailOptions& options) {
    SentMailTally tally(options);
    const FileDescriptor maildir = OpenMaildir(folder);
    const std::string base = folder.ends_with('/') ? folder : folder + "/";
    const bool hasCur = HasFolder(maildir.get(), "cur");
    const bool hasNew = HasFolder(maildir.get(), "new");
    if (!hasCur && !hasNew) {
        throw UserError(messages::sent::kNotMaildir, folder);
    }
    for (const char* subfolder : {"cur", "new"}) {
        if (HasFolder(maildir.get(), subfolder)) {
            ReadFolder(maildir.get(), base, subfolder, tally);
        }
    }
    return std::move(tally).Finish();
}

}  // namespace core
