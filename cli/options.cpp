#include "cli/options.h"

#include <getopt.h>

#include <algorithm>
#include <set>

#include "contacts/contact_folder.h"
#include "contacts/file_io.h"
#include "contacts/messages.h"
#include "contacts/user_error.h"

namespace cli {
namespace {

enum LongOnly { kFormat = 1000, kMaxLoss, kForce, kCheck, kJson, kVersion };

constexpr option kOptions[] = {
    {"contacts", required_argument, nullptr, 'c'},
    {"output", required_argument, nullptr, 'o'},
    {"help", no_argument, nullptr, 'h'},
    {"format", required_argument, nullptr, kFormat},
    {"max-loss", required_argument, nullptr, kMaxLoss},
    {"force", no_argument, nullptr, kForce},
    {"check", no_argument, nullptr, kCheck},
    {"json", no_argument, nullptr, kJson},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

std::string LongName(int code) {
    for (const option& entry : kOptions) {
        if (entry.name != nullptr && entry.val == code) {
            return std::string("--") + entry.name;
        }
    }
    return std::string("-") + static_cast<char>(code);
}

// The option as the user wrote it, for a message about it ("--fast", "-x").
std::string Spelled(const std::vector<char*>& argv, int code) {
    const std::string written = argv[static_cast<std::size_t>(optind - 1)];
    if (written.starts_with("--")) {
        return written.substr(0, written.find('='));
    }
    return code != 0 ? std::string("-") + static_cast<char>(code) : written;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
    std::vector<std::string> words{"greylist-cli"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    Options options;
    std::set<int> seen;
    optind = 0;  // a fresh scan for every call
    opterr = 0;  // the messages are ours, in German
    const int argc = static_cast<int>(words.size());
    for (;;) {
        const int code = getopt_long(argc, argv.data(), ":c:o:h", kOptions, nullptr);
        if (code == -1) {
            break;
        }
        if (code == '?') {
            throw UsageError("Unbekannte Option " + Spelled(argv, optopt));
        }
        if (code == ':') {
            throw UsageError("Option " + LongName(optopt) + " braucht einen Wert");
        }
        if (!seen.insert(code).second) {
            throw UsageError("Option " + LongName(code) + " ist mehrfach angegeben");
        }
        switch (code) {
            case 'c':
                options.contacts = optarg;
                break;
            case 'o':
                options.output = optarg;
                break;
            case 'h':
                options.help = true;
                break;
            case kFormat:
                options.format = optarg;
                break;
            case kMaxLoss:
                options.maxLoss = optarg;
                break;
            case kForce:
                options.force = true;
                break;
            case kCheck:
                options.check = true;
                break;
            case kJson:
                options.json = true;
                break;
            default:
                options.version = true;
                break;
        }
    }
    for (int i = optind; i < argc; ++i) {
        options.operands.emplace_back(argv[static_cast<std::size_t>(i)]);
    }
    if (!options.operands.empty()) {
        options.command = options.operands.front();
        options.operands.erase(options.operands.begin());
    }
    return options;
}

void AllowOnly(const Options& options, const std::vector<std::string>& allowed) {
    const std::pair<bool, const char*> given[] = {
        {options.contacts.has_value(), "--contacts"},
        {options.output.has_value(), "--output"},
        {options.format.has_value(), "--format"},
        {options.maxLoss.has_value(), "--max-loss"},
        {options.force, "--force"},
        {options.check, "--check"},
        {options.json, "--json"},
    };
    for (const auto& [isGiven, name] : given) {
        if (isGiven && std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
            throw UsageError("Option " + std::string(name) + " gilt nicht für " + options.command);
        }
    }
}

std::string ContactFolderOption(const Options& options, const std::string& programFolder) {
    if (!options.contacts) {
        return contacts::InitialContactFolder(programFolder);
    }
    // Where the window would show an empty folder, a server run must not write an empty list.
    if (!contacts::IsDirectory(*options.contacts)) {
        throw contacts::UserError(contacts::messages::kCannotReadFolder, *options.contacts);
    }
    return *options.contacts;
}

}  // namespace cli
