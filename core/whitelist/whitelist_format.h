#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/fast/huge_page_allocator.h"
#include "core/files/file_content.h"
#include "core/lint/entry_origins.h"
#include "core/whitelist/filter_domain.h"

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

class SharedProviders;

/// Why an entry, or a line of it, is left out of a mail-filter format.
enum class LeftOut {
    InvalidDomain,           // no valid domain (problem says why)
    PublicSuffix,            // "*@de", "*@co.uk": anyone may register a domain under it
    ProviderWithoutAddress,  // a shared mail provider, and no list names an address there
    InvalidAddress,          // a provider's address that no table may take (line says which)
    ProviderAddressOnly,     // twexlist: a provider's entry that only addresses give (line says
                             // which address)
};

/// An entry left out of a mail-filter format, and why.
struct RejectedEntry {
    std::string entry;
    std::string problem;  // InvalidDomain: the domain's problem
    LeftOut reason = LeftOut::InvalidDomain;
    std::string domain;                // the domain as written, when it is valid
    std::optional<LineOrigin> origin;  // InvalidAddress, ProviderAddressOnly: the line
};

/// The remark a front end shows for an entry left out (German, without a line).
std::string LeftOutMessage(const RejectedEntry& rejected);

/// Why twexlist.txt leaves out entry, a shared mail provider's that only the address line
/// gives: the address, the provider's domain, and the line of its own that would keep it.
std::string ProviderAddressOnlyMessage(std::string_view line, std::string_view entry,
                                       std::string_view domain);

/// The contact list lines that yield each of entries (as FindEntryOrigins gives them).
using EntryLines = std::function<std::map<std::string, std::vector<LineOrigin>>(
    const std::set<std::string, std::less<>>& entries)>;

/// What the formats need beyond the entries: the shared mail providers (unset: the installed
/// list) and, for their entries, the lines that give them (unset: no line is known, so the
/// mail-filter formats leave such entries out and twexlist keeps them).
struct FilterSources {
    const SharedProviders* providers = nullptr;
    EntryLines linesOf;
};

/// A Unicode form left out of the Postfix table because Postfix would fold it into another
/// domain ("straße.de" into "strasse.de"); its A-label is still written.
struct FoldedForm {
    std::string entry;  // the whitelist entry that gave it
    std::string unicode;
    std::string folded;
    std::string ascii;  // the form written instead; empty when none is
};

/// How an entry of a valid domain fares in the mail-filter formats.
enum class FilterRule { Domain, PublicSuffix, SharedProvider };
FilterRule FilterRuleOf(const FilterDomain& domain, const SharedProviders& providers);
/// FilterRuleOf for a domain's A-label form alone.
FilterRule FilterRuleOf(std::string_view ascii, const SharedProviders& providers);

/// The keys a mail-filter format writes to exempt a domain, or an address at it when local is
/// given: its A-label form and its Unicode form when that differs. For Postfix a Unicode form
/// that its case folding would turn into another name is left out and noted in folded.
std::vector<std::string> FilterKeys(WhitelistFormat format, const FilterDomain& domain,
                                    const std::string* local, const std::string& entry,
                                    std::vector<FoldedForm>& folded);

/// The line of a mail-filter table for one key, without its line end ("example.com OK").
std::string TableLine(WhitelistFormat format, std::string_view key);

struct FormattedWhitelist {
    WhitelistFormat format = WhitelistFormat::Twexlist;
    std::span<const std::string_view> entries;  // twexlist: the entries written
    std::vector<std::string_view> kept;   // twexlist: what entries points into when some are left
    HugeString bytes;                     // the mail-filter formats: the file's bytes
    std::vector<RejectedEntry> rejected;  // in list order
    std::vector<FoldedForm> folded;       // in list order

    /// The file: for twexlist the entries as lines with CR LF, joined only while written.
    FileContent Content() const;
};

/// The whitelist file for entries given in list order. The twexlist format keeps every entry
/// byte for byte, except a shared mail provider's that only addresses give
/// (LeaveOutProviderAddressEntries); the others write each valid domain once, in list order, in its
/// A-label form and, when that differs, its Unicode form (for Postfix only where Postfix's case
/// folding keeps it the same domain). They leave out public suffixes, and write for a shared mail
/// provider the addresses the lists name there instead of its domain.
FormattedWhitelist FormatWhitelist(std::span<const std::string_view> ordered,
                                   WhitelistFormat format, const FilterSources& sources = {});

}  // namespace core
