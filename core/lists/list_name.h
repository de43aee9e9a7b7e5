#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace core {

/// Why name cannot name a contact list in the contact folder (German), or nothing: a name that
/// is empty, holds a "/" or is "." or ".." would leave the folder or name none.
std::optional<std::string> ListNameProblem(std::string_view name);

/// name without a ".kontakt" at its end (in any case), so that it is not doubled. A name with a
/// ListNameProblem fails with it as a UserError.
std::string ContactListName(std::string_view name);

/// The file name of the contact list name: ContactListName(name) + ".kontakt".
std::string ContactListFileName(std::string_view name);

}  // namespace core
