#pragma once

namespace cli {

/// The text of greylist-cli --help.
extern const char* const kHelp;

/// The first line of greylist-cli --version.
extern const char* const kVersionLine;

}  // namespace cli
