#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace core {

struct ListReading;

/// One thing found wrong in a contact list line.
struct LintFinding {
    std::string path;
    std::size_t line;     // 1-based
    std::string kind;     // a short English key for scripts ("no-entry", "invalid-domain", ...)
    std::string message;  // German, for people
    std::string text;     // the line's bytes
};

/// Receives each finding as soon as it is known; nothing is held for the caller.
using FindingSink = std::function<void(const LintFinding&)>;

/// Looks at contact list lines while they are read for the whitelist, so that a run and lint
/// read each list once. It finds lines that give nothing although they are no comment, comments
/// that give an entry because they hold an "@", entries
/// that are no valid domain for a mail filter, spaces around a domain, entries cut at the
/// length limit, domains of one label, characters the filter formats change unseen, a NUL byte
/// that cuts a line or ends a list early, a list that looks like UTF-16, entries that differ
/// only in encoding or in the case of non-ASCII letters, and addresses at shared mail providers
/// whose entry twexlist.txt leaves out because no line "*@domain" of its own names it. The findings
/// of a list come in line order while it is read; those of entries spread over several lists come
/// from Finish. The kinds of findings are open: a new check adds a kind of its own.
class ContactLinter {
public:
    /// Which lines of an entry of a shared mail provider are found: the first (a run, lint),
    /// or every one (the editor marks each line it may concern).
    enum class ProviderLines { First, Every };

    explicit ContactLinter(FindingSink sink, ProviderLines providerLines = ProviderLines::First);
    ~ContactLinter();
    ContactLinter(const ContactLinter&) = delete;
    ContactLinter& operator=(const ContactLinter&) = delete;

    /// A list is about to be read into reading (which must stay until EndList): its first
    /// bytes are there before its first line.
    void BeginList(const std::string& path, const ListReading& reading);
    /// The next line of the list, its number as an editor shows it, and the entry it yields
    /// (nullptr: none).
    void Line(std::string_view line, std::size_t number, const std::string* entry);
    void EndList();
    /// After the last list: entries that differ only in encoding or case. Their lines are read
    /// again, in the lists that hold entries with non-ASCII bytes, and only when there are such
    /// entries.
    void Finish();

    /// The findings handed on so far.
    std::size_t count() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

/// Reads every contact list of paths as the whitelist run does and hands on what is wrong in
/// them, list by list in the order of paths. A list that cannot be opened (also a symlink that
/// leads nowhere) fails with its German message. Returns the number of findings.
std::size_t LintContactLists(const std::vector<std::string>& paths, const FindingSink& sink);

/// Lints one list whose bytes are already read (as the editor holds them); the first most
/// findings, every line of an entry of a shared mail provider among them.
std::vector<LintFinding> LintListBytes(const std::string& path, std::string_view bytes,
                                       std::size_t most);

}  // namespace core
