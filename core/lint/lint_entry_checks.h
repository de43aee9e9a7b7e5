#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

/// A finding about one entry, before it is given its list and line.
struct EntryFinding {
    const char* kind;     // a short English key for scripts
    std::string message;  // German, for people
};

/// An entry whose domain is one label without a dot ("*@de"): it exempts a whole top-level
/// domain or a local name, which is rarely meant.
std::optional<EntryFinding> SingleLabelFinding(std::string_view entry, std::string_view domain);

/// An address line with a space or tab inside its part before the @ ("hans meier@firma.de"):
/// it is no address, yet it gives its domain's entry like one. Indentation does not count.
std::optional<EntryFinding> SpaceBeforeAtFinding(std::string_view line, std::string_view entry);

/// An entry whose domain (shown as written) is a public suffix ("*@de", "*@co.uk",
/// "*@github.io"): the filter formats leave it out.
EntryFinding PublicSuffixFinding(std::string_view entry, std::string_view shown);

/// A line "*@domain" of a shared mail provider's domain ("*@gmail.com"): in twexlist.txt it
/// exempts every sender there, the filter formats only the listed addresses.
EntryFinding SharedProviderFinding(std::string_view entry, std::string_view shown);

/// A line "*@domain" of a shared mail provider when no list names an address there.
EntryFinding SharedProviderWithoutAddressFinding(std::string_view entry, std::string_view shown);

/// What a valid international entry hides: characters the filter formats map away unseen
/// ("invisible": soft hyphen, zero-width characters), dots other than "." that they turn into
/// one ("unusual-dot": ideographic and fullwidth full stops), and labels that mix scripts
/// ("mixed-scripts", as in a forged look-alike of a known domain). unicode is the domain's
/// Unicode form as the filter formats write it.
std::vector<EntryFinding> HiddenCharacterFindings(std::string_view entry, std::string_view unicode);

/// A NUL byte inside a line: the line is cut there and gives a shorter entry; entry is what the
/// cut line gives (empty when it gives none).
EntryFinding NulInLineFinding(std::string_view entry, std::uint64_t unreadBytes);

}  // namespace core
