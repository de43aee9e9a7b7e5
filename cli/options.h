#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/lists/contact_folder.h"

namespace cli {

/// A wrong call: the message says what is wrong; the call is pointed to --help.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    UsageError(const std::string& message, std::optional<std::string> suggestion)
        : std::runtime_error(message), suggestion_(std::move(suggestion)) {}

    /// What a mistyped word most likely meant, for "Meinten Sie …?".
    const std::optional<std::string>& suggestion() const { return suggestion_; }

private:
    std::optional<std::string> suggestion_;
};

/// A UsageError for a word that is none of known, with the closest of them as suggestion.
UsageError UnknownWord(const std::string& message, std::string_view word,
                       std::span<const std::string_view> known);

/// A command line taken apart the GNU way: options anywhere, also under POSIXLY_CORRECT
/// ("--name VALUE", "--name=VALUE", "-c VALUE", a long name shortened to a unique prefix),
/// "--" ends them; the first operand is the command.
struct Options {
    std::string command;
    std::vector<std::string> operands;
    std::optional<std::string> contacts;
    std::optional<std::string> output;
    std::optional<std::string> format;
    std::optional<std::string> maxLoss;
    std::optional<std::string> from;
    std::optional<std::string> minMessages;
    std::optional<std::string> since;
    std::optional<std::string> lockWait;
    std::optional<std::string> name;
    std::optional<std::string> netrc;
    std::optional<std::string> caCert;
    std::optional<std::string> timeout;
    std::optional<std::string> expireAfter;
    bool force = false;
    bool check = false;
    bool json = false;
    bool help = false;
    bool version = false;
    bool quiet = false;
};

/// Parses args (without the program name). An unknown, ambiguous or repeated option, one without
/// its value, an empty file or folder name, or a value for an option that takes none is a
/// UsageError; which options a command allows is checked by AllowOnly.
Options ParseOptions(const std::vector<std::string>& args);

/// Fails with a UsageError when options holds an option whose long name is not in allowed.
void AllowOnly(const Options& options, const std::vector<std::string>& allowed);

/// Fails with a UsageError when the command was given operands.
void AllowNoOperands(const Options& options);

/// The one non-empty operand of a command; a UsageError with none (or an empty one) or with
/// more than one, saying so in noneText or manyText.
const std::string& SingleOperand(const Options& options, const char* noneText,
                                 const char* manyText);

/// The contact folder of a command: --contacts, which must be a folder that can be read, or the
/// default of the program folder, held to the same rule; without trailing "/", so that the
/// paths of its lists join cleanly.
std::string ContactFolderOption(const Options& options, const core::ProgramFolderPlace& program);

}  // namespace cli
