#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace core {

/// The local part of the address a contact list line names, as the mail-filter formats write it
/// for a shared mail provider: the bytes before the first "@" with spaces and tabs trimmed, in
/// UTF-8, lowercase (the filters compare without case). valid is false for a local part
/// that no filter table may take as a key: empty, longer than 64 bytes, with a space, a control
/// character, one of "(),:;<>[\]@# or a dot at its start or end or twice in a row.
struct LocalPart {
    std::string text;
    bool valid = false;
};

/// The local part of line's address; nothing for a line that names a pattern ("*@domain") or
/// no address at all.
std::optional<LocalPart> LocalPartOfLine(std::string_view line);

}  // namespace core
