#include "carddav/credentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "carddav/messages.h"
#include "core/files/file_descriptor.h"
#include "core/user_error.h"

namespace carddav {
namespace {

// The next word of a netrc text: words are separated by blanks and line breaks; a quoted word
// may hold blanks.
std::string_view NextWord(std::string_view text, std::size_t& at, std::string& unquoted) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' ||
                                text[at] == '\r' || text[at] == ',')) {
        ++at;
    }
    if (at >= text.size()) {
        return {};
    }
    if (text[at] == '"') {
        unquoted.clear();
        for (++at; at < text.size() && text[at] != '"'; ++at) {
            if (text[at] == '\\' && at + 1 < text.size()) {
                ++at;
            }
            unquoted += text[at];
        }
        ++at;
        return unquoted;
    }
    const std::size_t start = at;
    while (at < text.size() && text[at] != ' ' && text[at] != '\t' && text[at] != '\n' &&
           text[at] != '\r') {
        ++at;
    }
    return text.substr(start, at - start);
}

// A "macdef" runs to the next empty line and holds no login.
void SkipMacro(std::string_view text, std::size_t& at) {
    const std::size_t end = text.find("\n\n", at);
    at = end == std::string_view::npos ? text.size() : end + 2;
}

}  // namespace

std::optional<Credentials> NetrcLogin(std::string_view netrc, std::string_view host) {
    std::optional<Credentials> machine;
    std::optional<Credentials> fallback;
    std::optional<Credentials>* current = nullptr;
    std::size_t at = 0;
    std::string quoted;
    for (std::string_view word = NextWord(netrc, at, quoted); !word.empty();
         word = NextWord(netrc, at, quoted)) {
        if (word == "machine") {
            std::string unused;
            const std::string_view name = NextWord(netrc, at, unused);
            current = name == host && !machine ? &machine : nullptr;
            if (current != nullptr) {
                machine.emplace();
            }
        } else if (word == "default") {
            current = fallback ? nullptr : &fallback;
            if (current != nullptr) {
                fallback.emplace();
            }
        } else if (word == "login" || word == "password" || word == "account") {
            const std::string value(NextWord(netrc, at, quoted));
            if (current != nullptr && word == "login") {
                (*current)->user = value;
            } else if (current != nullptr && word == "password") {
                (*current)->password = value;
            }
        } else if (word == "macdef") {
            SkipMacro(netrc, at);
            current = nullptr;
        }
    }
    return machine ? machine : fallback;
}

std::string DefaultNetrcPath() {
    const char* home = std::getenv("HOME");
    return home != nullptr && *home != '\0' ? std::string(home) + "/.netrc" : std::string();
}

std::optional<Credentials> FindCredentials(const std::string& host, const std::string& netrcPath) {
    if (const char* password = std::getenv("GREYLIST_CARDDAV_PASSWORD")) {
        const char* user = std::getenv("GREYLIST_CARDDAV_USER");
        return Credentials{user != nullptr ? user : "", password};
    }
    if (netrcPath.empty()) {
        return std::nullopt;
    }
    // Opened without following a link, and checked on the open file, so what is checked is
    // what is read.
    core::FileDescriptor file(::open(netrcPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.isOpen() && errno == ENOENT) {
        return std::nullopt;
    }
    struct stat info {};
    if (!file.isOpen() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw core::UserError(messages::kNetrcUnreadable, netrcPath);
    }
    if (info.st_uid != ::geteuid()) {
        throw core::UserError(messages::kNetrcNotOurs, netrcPath);
    }
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        throw core::UserError(messages::kNetrcOpenToOthers, netrcPath);
    }
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(file.get(), buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw core::UserError(messages::kNetrcUnreadable, netrcPath);
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return NetrcLogin(text, host);
}

}  // namespace carddav
