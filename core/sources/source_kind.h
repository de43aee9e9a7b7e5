#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace core {

/// What an import reads: a plain list of domains, a contact list (addresses and "*@" patterns),
/// an address book, or sent mail.
enum class SourceKind { Plain, ContactList, VCard, Csv, Ldif, Mbox, Maildir };

/// The kind a user names ("vcard", "csv", "ldif", "mbox", "maildir", "plain"), or nothing.
std::optional<SourceKind> SourceKindNamed(std::string_view name);

/// How a summary names the kind ("vCard", "CSV", ...).
const char* SourceKindTitle(SourceKind kind);

/// The kind of a file by its first bytes (a few kilobytes), chosen only on clear evidence: an
/// mbox by its "From " line, a vCard by BEGIN:VCARD, an LDIF by dn: or version:, a CSV by a
/// header row that names a mail column or by the same count of separators on most lines (and
/// a cell holding an address), a contact list when every line that is neither blank nor a
/// comment is an address or a "*@" pattern. When in doubt, a plain list.
SourceKind DetectSourceKind(std::string_view head);

/// What a file is when it is no text (its first bytes tell: a ZIP archive such as XLSX or
/// DOCX, a PDF, or bytes with NUL runs or many control characters), in German; nothing for text.
/// A stray NUL in a text is no reason.
std::optional<std::string> NotTextReason(std::string_view head);

}  // namespace core
