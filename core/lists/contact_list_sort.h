#pragma once

#include <string>

#include "core/whitelist/list_order.h"

namespace core {

/// The editor's "Sortieren": reads the contact list at path as a list of lines, sorts them in
/// list order (duplicates and empty lines kept) and replaces the file with them, CR LF after
/// every line. A list holding a NUL byte is refused ("Datei %s enthält Nullbytes ..."): read as
/// lines it ends at the NUL, and sorting would drop the rest.
void SortContactList(const std::string& path, const ListOrder& order);

}  // namespace core
