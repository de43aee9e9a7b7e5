#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/fast/huge_page_allocator.h"
#include "core/files/file_content.h"

namespace core {

/// The file formats of the whitelist: the program's own "*@domain" lines with CR LF, and the
/// tables the common Linux mail filters read (LF, UTF-8, one domain per line in each IDN form).
enum class WhitelistFormat { Twexlist, Postfix, Exim, Rspamd };

/// The format of a name as given on the command line ("twexlist", "postfix", ...).
std::optional<WhitelistFormat> WhitelistFormatNamed(std::string_view name);

/// The name of a format on the command line.
std::string_view WhitelistFormatName(WhitelistFormat format);

/// The format a whitelist file was written in, told by its first line; nothing for a file
/// without lines.
std::optional<WhitelistFormat> WhitelistFormatOfFile(std::string_view bytes);

/// An entry left out of a mail-filter format, and why.
struct RejectedEntry {
    std::string entry;
    std::string problem;
};

/// A Unicode form left out of the Postfix table because Postfix would fold it into another
/// domain ("straße.de" into "strasse.de"); its A-label is still written.
struct FoldedForm {
    std::string entry;  // the whitelist entry that gave it
    std::string unicode;
    std::string folded;
    std::string ascii;
};

struct FormattedWhitelist {
    WhitelistFormat format = WhitelistFormat::Twexlist;
    std::span<const std::string_view> entries;  // twexlist: the entries, as they were given
    HugeString bytes;                           // the mail-filter formats: the file's bytes
    std::vector<RejectedEntry> rejected;        // in list order
    std::vector<FoldedForm> folded;             // in list order

    /// The file: for twexlist the entries as lines with CR LF, joined only while written.
    FileContent Content() const;
};

/// The whitelist file for entries given in list order. The twexlist format keeps every entry
/// byte for byte; the others write each valid domain once, in list order, in its A-label form
/// and, when that differs, its Unicode form (for Postfix only where Postfix's case folding
/// keeps it the same domain).
FormattedWhitelist FormatWhitelist(std::span<const std::string_view> ordered,
                                   WhitelistFormat format);

}  // namespace core
