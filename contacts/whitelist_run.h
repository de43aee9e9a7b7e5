#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/whitelist_collection.h"

namespace contacts {

/// Receives each line of the run log.
using LogLine = std::function<void(std::string_view)>;

/// Reads one contact list, logs its path, and adds the entry of every line to whitelist.
/// A file that cannot be read fails before anything is logged.
void CollectContactFile(const std::string& path, WhitelistCollection& whitelist,
                        const LogLine& log);

/// The paths of the contact lists of contactFolder, in enumeration order.
std::vector<std::string> ContactListPaths(const std::string& contactFolder);

/// Collects every list of paths that is (still) a regular file, in order.
void CollectContactFiles(const std::vector<std::string>& paths, WhitelistCollection& whitelist,
                         const LogLine& log);

/// Writes the whole whitelist to target as a list of lines, in list order.
void WriteWhitelist(const std::string& target, WhitelistCollection& whitelist);

/// The whitelist run after the target is known: collects every existing contact list of
/// contactFolder, writes target, then logs an empty line and "Datei <target> erstellt".
void RunWhitelist(const std::string& contactFolder, const std::string& target,
                  WhitelistCollection& whitelist, const LogLine& log);

}  // namespace contacts
