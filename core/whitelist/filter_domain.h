#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace core {

/// The domain a mail filter matches for a whitelist entry, in both IDN forms.
struct FilterDomain {
    std::string ascii;    // the A-label form, lowercase
    std::string unicode;  // the Unicode form, lowercase and NFC, UTF-8
    std::string problem;  // why the entry gives no valid domain (German); empty when valid
};

/// The domain of an entry "*@domain": the part after "*@" with spaces and tabs trimmed,
/// decoded as every text of the program (UTF-8, else Windows-1252), mapped by UTS #46
/// (non-transitional, STD3 rules, lowercase). An entry whose domain is empty, holds another
/// "@", ends in a dot, or fails IDNA gets a problem instead.
FilterDomain DomainOfEntry(std::string_view entry);

/// The problem DomainOfEntry finds in an entry, without working out its forms; empty when it
/// gives a valid domain.
std::string DomainProblem(std::string_view entry);

/// DomainProblem for the entries it judges without ICU: those refused before any mapping, plain
/// ASCII names, and names of Latin-1 letters; nothing for the others.
std::optional<std::string> QuickDomainProblem(std::string_view entry);

/// True for the common entry that needs no mapping at all: "*@" and a plain host name of ASCII
/// letters, digits, hyphens and dots in valid labels, none an A-label. Such an entry is a
/// valid domain, and DomainOfEntry gives it lowercased.
bool IsPlainDomainEntry(std::string_view entry);

/// The full Unicode case folding of a UTF-8 domain, as Postfix applies it to the keys and
/// lookups of its tables when SMTPUTF8 is on ("straße.de" becomes "strasse.de").
std::string FullCaseFold(std::string_view utf8);

/// The part of an entry after "*@" with surrounding spaces and tabs removed.
std::string_view TrimmedDomainPart(std::string_view entry);

}  // namespace core
