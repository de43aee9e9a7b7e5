/*
 * Finds the user and password for a host, or the reason there are none. FindLogin first keeps the
 * process from being dumped, then takes the environment's password if one is set; otherwise
 * ReadNetrcFile checks and reads a netrc file and NetrcLogin picks the entry out of its text.
 * NextWord and SkipMacro share one position in that text and move it forward. A file that fails a
 * check ends in a thrown UserError, while a missing default file or a missing entry comes back as
 * text in Login::whyNone.
 */
#include "carddav/credentials.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
    // A comma is skipped in front of a word but does not end one, so a password such as x,y stays
    // whole.
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' ||
                                text[at] == '\r' || text[at] == ',')) {
        ++at;
    }
    // NetrcLogin's loop ends on an empty word.
    if (at >= text.size()) {
        return {};
    }
    if (text[at] == '"') {
        unquoted.clear();
        for (++at; at < text.size() && text[at] != '"'; ++at) {
            // A backslash makes the next character literal, so "a\"b" in the file gives a"b.
            if (text[at] == '\\' && at + 1 < text.size()) {
                ++at;
            }
            unquoted += text[at];
        }
        if (at < text.size()) {
            ++at;  // past the closing quote; an open one ends with the text
        }
        // The view points into the caller's buffer, so it holds until that buffer is used or
        // destroyed; an unquoted word points into the text itself.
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

// The text of the netrc file at path, opened without following a link and without blocking (a
// FIFO would wait for a writer for ever), and checked on the open file, so that what is
// checked is what is read. None when there is no file and none was named.
std::optional<std::string> ReadNetrcFile(const std::string& path, bool named) {
    core::FileDescriptor file(
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen()) {
        if (errno == ENOENT) {
            if (named) {
                throw core::UserError(messages::kNetrcMissing, path);
            }
            return std::nullopt;
        }
        // With O_NOFOLLOW, open reports a symbolic link at the end of the path as ELOOP, which
        // gets a message of its own.
        throw core::UserError(errno == ELOOP ? messages::kNetrcLink : messages::kNetrcUnreadable,
                              path);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        throw core::UserError(messages::kNetrcUnreadable, path);
    }
    if (!S_ISREG(info.st_mode)) {
        throw core::UserError(messages::kNetrcNotRegular, path);
    }
    // The effective user counts, since its rights are the ones the file was opened with.
    if (info.st_uid != ::geteuid()) {
        throw core::UserError(messages::kNetrcNotOurs, path);
    }
    // No group or other bit may be set: 0640 leaves 0040 and is refused, 0600 leaves 0.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        throw core::UserError(messages::kNetrcOpenToOthers, path);
    }
    std::string text;
    char buffer[4096];
    // Reads until read returns 0, the end of the file; a call interrupted by a signal is simply
    // repeated.
    for (ssize_t got; (got = ::read(file.get(), buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw core::UserError(messages::kNetrcUnreadable, path);
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

}  // namespace

// Goes through the words with current pointing at the entry being filled, or null while the words
// belong to an entry that is not wanted. The first entry for host and the first default are kept
// and later ones skipped: of two entries for the same host, the second changes nothing.
std::optional<NetrcEntry> NetrcLogin(std::string_view netrc, std::string_view host) {
    std::optional<NetrcEntry> machine;
    std::optional<NetrcEntry> fallback;
    std::optional<NetrcEntry>* current = nullptr;
    std::size_t at = 0;
    std::string quoted;
    // Counted only for the two entries that may be taken, so the reading stays linear.
    const auto lineAt = [netrc](std::size_t position) {
        return 1 +
               static_cast<std::size_t>(std::count(netrc.begin(), netrc.begin() + position, '\n'));
    };
    for (std::string_view word = NextWord(netrc, at, quoted); !word.empty();
         word = NextWord(netrc, at, quoted)) {
        if (word == "machine") {
            const std::size_t line = lineAt(at);
            // A buffer of its own for the name, which must outlive the comparison with host below.
            std::string unused;
            const std::string_view name = NextWord(netrc, at, unused);
            current = name == host && !machine ? &machine : nullptr;
            if (current != nullptr) {
                machine.emplace().line = line;
            }
        } else if (word == "default") {
            current = fallback ? nullptr : &fallback;
            if (current != nullptr) {
                fallback.emplace().line = lineAt(at);
            }
        } else if (word == "login" || word == "password" || word == "account") {
            // The value is consumed even when the entry is not wanted; otherwise a password that
            // reads "machine" would be taken for the start of a new entry.
            const std::string value(NextWord(netrc, at, quoted));
            if (current != nullptr && word == "login") {
                (*current)->login.user = value;
            } else if (current != nullptr && word == "password") {
                (*current)->login.password = value;
            }
        } else if (word == "macdef") {
            SkipMacro(netrc, at);
            // After a macro, login words count again once a new machine or default word has come.
            current = nullptr;
        }
    }
    // The host's own entry wins wherever it stands, even after the default one.
    return machine ? machine : fallback;
}

std::string DefaultNetrcPath() {
    const char* home = std::getenv("HOME");
    return home != nullptr && *home != '\0' ? std::string(home) + "/.netrc" : std::string();
}

// The flag belongs to the whole process, so calling this again does no harm.
void KeepSecretsOutOfDumps() { ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

Login FindLogin(const std::string& host, const std::string& netrcPath) {
    KeepSecretsOutOfDumps();
    // The password alone decides: when it is set, no netrc file is opened, and a missing user
    // becomes an empty one.
    if (const char* password = std::getenv("GREYLIST_CARDDAV_PASSWORD")) {
        const char* user = std::getenv("GREYLIST_CARDDAV_USER");
        return {Credentials{user != nullptr ? user : "", password, messages::kFromEnvironment}, {}};
    }
    // Decides what a missing file means: an error for a path the caller gave, merely no login for
    // the default one.
    const bool named = !netrcPath.empty();
    const std::string path = named ? netrcPath : DefaultNetrcPath();
    if (path.empty()) {
        return {std::nullopt, messages::kNoNetrcPath};
    }
    const std::optional<std::string> text = ReadNetrcFile(path, named);
    if (!text) {
        return {std::nullopt, core::FormatMessage(messages::kNoLoginAnywhere, path)};
    }
    std::optional<NetrcEntry> entry = NetrcLogin(*text, host);
    if (!entry) {
        return {std::nullopt, core::FormatMessage(messages::kNoMachineLine, {path, host})};
    }
    // Filled in here because NetrcLogin sees the text but not the path; the message for a refused
    // login can then point to the file and line.
    entry->login.source =
        core::FormatMessage(messages::kFromNetrcLine, {path, std::to_string(entry->line)});
    return {std::move(entry->login), {}};
}

}  // namespace carddav
