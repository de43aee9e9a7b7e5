#pragma once

#include <string>
#include <string_view>

namespace core {

/// contactFolder + "/" + the source's file name with its extension (from the last "." of the
/// name) replaced by ".kontakt", or ".kontakt" appended when the name has no ".".
std::string ImportDestination(const std::string& contactFolder, std::string_view sourcePath);

/// The contact list made from a plain list: "*@" + line + CR LF for every line (a line that
/// already begins with "*@" is taken as it is). A line ends at
/// LF or CR LF; a lone CR is dropped and the line goes on; a Ctrl-Z at the start of a line ends
/// the input; the last line counts without a break; nothing else is changed.
std::string ImportedContactList(std::string_view source);

/// All bytes of an import's source; a failure is the InOutError of the failed step, a source
/// that is not a regular file fails with "%s ist keine reguläre Datei".
std::string ReadImportSource(const std::string& sourcePath);

/// Replaces destination by list atomically; a failure is the InOutError of the failed step.
void WriteImportedList(const std::string& destination, std::string_view list);

/// The text of a plain list: a UTF-16 one (by its byte-order mark or its NUL bytes) as UTF-8,
/// any other as it is, byte for byte.
std::string PlainImportText(std::string source);

/// Imports sourcePath into contactFolder and returns the destination path. The source is read
/// whole before the destination is replaced atomically, so a failure changes no file and a
/// contact list imported onto itself is converted, not lost. A UTF-16 source is decoded
/// (PlainImportText). A failure is the InOutError of the
/// failed step, with its file as the error's path (not in the text);
/// a source that is not a regular file fails with "%s ist keine reguläre Datei".
std::string ImportContactList(const std::string& sourcePath, const std::string& contactFolder);

/// ImportContactList into the contact list destination instead of one named after the source.
void ImportContactListTo(const std::string& sourcePath, const std::string& destination);

}  // namespace core
