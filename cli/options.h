#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

/// A wrong call: the message says what is wrong, the help follows it.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A command line taken apart the GNU way: options anywhere ("--name VALUE", "--name=VALUE",
/// "-c VALUE"), "--" ends them; the first operand is the command.
struct Options {
    std::string command;
    std::vector<std::string> operands;
    std::optional<std::string> contacts;
    std::optional<std::string> output;
    std::optional<std::string> format;
    std::optional<std::string> maxLoss;
    bool force = false;
    bool check = false;
    bool json = false;
    bool help = false;
    bool version = false;
};

/// Parses args (without the program name). An unknown or repeated option, or one without its
/// value, is a UsageError; which options a command allows is checked by AllowOnly.
Options ParseOptions(const std::vector<std::string>& args);

/// Fails with a UsageError when options holds an option whose long name is not in allowed.
void AllowOnly(const Options& options, const std::vector<std::string>& allowed);

/// The contact folder of a command: --contacts, which must be a folder that exists, or the
/// default of the program folder.
std::string ContactFolderOption(const Options& options, const std::string& programFolder);

}  // namespace cli
