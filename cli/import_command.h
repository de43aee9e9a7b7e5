#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "cli/options.h"
#include "cli/reporter.h"
#include "core/lists/contact_folder.h"

namespace cli {

/// greylist-cli import QUELLE [--from KIND] [--min-messages N] [--since DATE]: the contact list
/// made from a plain list, an address book or sent mail. "Datei ... erstellt" goes to stdout, the
/// summary to stderr, neither under --quiet.
/// --min-messages as a number from 1, --since as "JJJJ-MM-TT"; nothing when not given, a
/// UsageError when malformed.
std::optional<std::size_t> MinMessagesOption(const Options& options);
std::optional<std::string> SinceOption(const Options& options);

int Import(const Options& options, const core::ProgramFolderPlace& program, Reporter& report);

}  // namespace cli
