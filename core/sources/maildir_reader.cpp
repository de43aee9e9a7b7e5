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
#include "core/files/file_io.h"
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

void ReadFolder(const std::string& path, const std::string& subfolder, SentMailTally& tally) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    const OpenFolder listing(descriptor >= 0 ? ::fdopendir(descriptor) : nullptr);
    if (!listing) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        throw UserError(messages::kCannotReadFolder, path);
    }
    const int folder = ::dirfd(listing.get());
    std::string header;
    for (const std::string& name : MessageNames(listing.get())) {
        const std::string file = subfolder + "/" + name;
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

}  // namespace

SentMailReading ReadSentMaildir(const std::string& folder, const SentMailOptions& options) {
    SentMailTally tally(options);
    if (!IsDirectory(folder)) {
        throw UserError(messages::kCannotReadFolder, folder);
    }
    const std::string base = folder.ends_with('/') ? folder : folder + "/";
    const bool hasCur = IsDirectory(base + "cur");
    const bool hasNew = IsDirectory(base + "new");
    if (!hasCur && !hasNew) {
        throw UserError(messages::sent::kNotMaildir, folder);
    }
    for (const char* subfolder : {"cur", "new"}) {
        if (IsDirectory(base + subfolder)) {
            ReadFolder(base + subfolder, subfolder, tally);
        }
    }
    return std::move(tally).Finish();
}

}  // namespace core
