#pragma once

#include <optional>
#include <string_view>

namespace core {

/// What an import reads: a plain list of domains, an address book, or sent mail.
enum class SourceKind { Plain, VCard, Csv, Ldif, Mbox, Maildir };

/// The kind a user names ("vcard", "csv", "ldif", "mbox", "maildir", "plain"), or nothing.
std::optional<SourceKind> SourceKindNamed(std::string_view name);

/// How a summary names the kind ("vCard", "CSV", ...).
const char* SourceKindTitle(SourceKind kind);

/// The kind of a file by its first bytes (a few kilobytes): an mbox, or a vCard, LDIF or CSV
/// address book by what it holds; anything else is a plain list.
SourceKind DetectSourceKind(std::string_view head);

}  // namespace core
