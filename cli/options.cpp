/*
 * Takes the command line apart with getopt_long and gives the commands the checks they share.
 * ParseOptions gathers options and operands in one pass and turns the first operand into the
 * command; values such as numbers stay text, to be read by the command that uses them. The
 * commands then narrow the result down with AllowOnly, AllowNoOperands, SingleOperand and
 * ContactFolderOption. A wrong call leaves as a UsageError, some with a suggestion. The scan works
 * on getopt's global variables, so two calls must not run at the same time.
 */
#include "cli/options.h"

#include <getopt.h>

#include <algorithm>
#include <set>
#include <string_view>

#include "cli/suggestion.h"
#include "core/lists/contact_folder.h"

namespace cli {
namespace {

// Codes of the options without a short letter. They start at 1000 to stay clear of the letters and
// of kOperand, ':' and '?', which come back through the same return value.
enum LongOnly {
    kFormat = 1000,
    kMaxLoss,
    kForce,
    kCheck,
    kJson,
    kVersion,
    kFrom,
    kMinMessages,
    kSince,
    kLockWait,
    kName,
    kNetrc,
    kCaCert,
    kTimeout,
    kExpireAfter
};

// getopt_long's code for an operand when the option string starts with '-': operands are
// returned in place, so options after the command are found even under POSIXLY_CORRECT.
constexpr int kOperand = 1;

// getopt_long needs the closing null entry, and loops over the table must skip it. An ambiguous
// option's candidates are listed in this order.
constexpr option kOptions[] = {
    {"contacts", required_argument, nullptr, 'c'},
    {"output", required_argument, nullptr, 'o'},
    {"help", no_argument, nullptr, 'h'},
    {"format", required_argument, nullptr, kFormat},
    {"max-loss", required_argument, nullptr, kMaxLoss},
    {"lock-wait", required_argument, nullptr, kLockWait},
    {"force", no_argument, nullptr, kForce},
    {"check", no_argument, nullptr, kCheck},
    {"json", no_argument, nullptr, kJson},
    {"version", no_argument, nullptr, kVersion},
    {"quiet", no_argument, nullptr, 'q'},
    {"from", required_argument, nullptr, kFrom},
    {"min-messages", required_argument, nullptr, kMinMessages},
    {"since", required_argument, nullptr, kSince},
    {"name", required_argument, nullptr, kName},
    {"netrc", required_argument, nullptr, kNetrc},
    {"cacert", required_argument, nullptr, kCaCert},
    {"timeout", required_argument, nullptr, kTimeout},
    {"expire-after", required_argument, nullptr, kExpireAfter},
    {nullptr, 0, nullptr, 0},
};

// Prefers the long name even if the user wrote the short one: 'c' gives "--contacts". A code that
// is not in the table falls back to its letter.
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
    // getopt_long has already moved optind past the word it refused, so that word is the one
    // before it.
    const std::string written = argv[static_cast<std::size_t>(optind - 1)];
    if (written.starts_with("--")) {
        // Drops a value: "--fast=1" is shown as "--fast".
        return written.substr(0, written.find('='));
    }
    // The code is 0 when getopt_long has no letter to report; the word itself is shown then.
    return code != 0 ? std::string("-") + static_cast<char>(code) : written;
}

// Why getopt_long refused an option: a long option is abbreviated to a prefix of several
// names, given a value it does not take, or unknown.
std::string RefusedOption(const std::vector<char*>& argv, int code) {
    const std::string spelled = Spelled(argv, code);
    if (!spelled.starts_with("--")) {
        return "Unbekannte Option " + spelled;
    }
    const std::string_view name = std::string_view(spelled).substr(2);
    std::string matches;
    int count = 0;
    for (const option& entry : kOptions) {
        if (entry.name == nullptr || !std::string_view(entry.name).starts_with(name)) {
            continue;
        }
        // For a known option given a value it does not take, optopt holds its code; for an unknown
        // or ambiguous one it is 0. With a code the prefix was therefore unique and the first
        // match is the right one: "--js=1" names --json.
        if (entry.name == name || code != 0) {
            return "Option --" + std::string(entry.name) + " nimmt keinen Wert an";
        }
        // "--fo" collects "--format oder --force".
        matches += (count++ == 0 ? "--" : " oder --") + std::string(entry.name);
    }
    if (count > 1) {
        return "Option " + spelled + " ist mehrdeutig: " + matches;
    }
    return "Unbekannte Option " + spelled;
}

// The long option a mistyped one most likely meant ("--fromat": "--format").
std::optional<std::string> MeantOption(const std::vector<char*>& argv, int code) {
    const std::string spelled = Spelled(argv, code);
    // A single letter is too little to guess a meant word from.
    if (!spelled.starts_with("--")) {
        return std::nullopt;
    }
    std::vector<std::string_view> names;
    for (const option& entry : kOptions) {
        // The closing entry has no name, and a string_view must not be built from null.
        if (entry.name != nullptr) {
            names.emplace_back(entry.name);
        }
    }
    const auto meant = ClosestWord(std::string_view(spelled).substr(2), names);
    return meant ? std::optional<std::string>("--" + *meant) : std::nullopt;
}

// A value that names nothing, read as a file name, would only fail after the lists were read.
const char* NonEmptyValue(int code) {
    // optarg belongs to the option scanned last, so this must run before the next getopt_long
    // call, and only for options that require a value. "--output=" arrives here as an empty text.
    if (*optarg == '\0') {
        throw UsageError("Option " + LongName(code) + " braucht einen Wert");
    }
    return optarg;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
    // getopt_long skips the first word as the program name, so args need one in front.
    std::vector<std::string> words{"greylist-cli"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        // These pointers lead into words, which must not grow or change from here on. Options
        // copies what it keeps and so outlives them.
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    Options options;
    std::set<int> seen;
    optind = 0;  // a fresh scan for every call
    opterr = 0;  // the messages are ours, in German
    const int argc = static_cast<int>(words.size());
    for (;;) {
        // The ':' after the '-' makes a missing value come back as ':' instead of '?', which keeps
        // the two messages apart.
        const int code = getopt_long(argc, argv.data(), "-:c:o:hq", kOptions, nullptr);
        if (code == -1) {
            // Reached at the end of the words or at "--"; what follows "--" is collected after the
            // loop.
            break;
        }
        if (code == kOperand) {
            options.operands.emplace_back(optarg);
            continue;
        }
        if (code == '?') {
            const std::string refused = RefusedOption(argv, optopt);
            // Only an unknown option gets a suggestion. This hangs on the wording of
            // RefusedOption, so a change to its "Unbekannte" texts must be made here too.
            throw UsageError(refused, refused.starts_with("Unbekannte") ? MeantOption(argv, optopt)
                                                                        : std::nullopt);
        }
        if (code == ':') {
            throw UsageError("Option " + LongName(optopt) + " braucht einen Wert");
        }
        // Compared by code, so "-c A --contacts B" counts as a repetition, and so does a flag
        // given twice.
        if (!seen.insert(code).second) {
            throw UsageError("Option " + LongName(code) + " ist mehrfach angegeben");
        }
        switch (code) {
            case 'c':
                options.contacts = NonEmptyValue(code);
                break;
            case 'o':
                options.output = NonEmptyValue(code);
                break;
            case 'q':
                options.quiet = true;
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
            case kLockWait:
                options.lockWait = optarg;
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
            case kFrom:
                options.from = optarg;
                break;
            case kMinMessages:
                options.minMessages = optarg;
                break;
            case kSince:
                options.since = optarg;
                break;
            case kName:
                options.name = NonEmptyValue(code);
                break;
            case kNetrc:
                options.netrc = NonEmptyValue(code);
                break;
            case kCaCert:
                options.caCert = NonEmptyValue(code);
                break;
            case kTimeout:
                options.timeout = optarg;
                break;
            case kExpireAfter:
                options.expireAfter = optarg;
                break;
            default:
                // Only kVersion gets here, as the other codes of the table have a case. A new
                // option without its own case would be taken for --version.
                options.version = true;
                break;
        }
    }
    for (int i = optind; i < argc; ++i) {
        options.operands.emplace_back(argv[static_cast<std::size_t>(i)]);
    }
    // The command may stand after options: "--json lint a" gives the command "lint" and the
    // operand "a". Without operands the command stays empty.
    if (!options.operands.empty()) {
        options.command = options.operands.front();
        options.operands.erase(options.operands.begin());
    }
    return options;
}

UsageError UnknownWord(const std::string& message, std::string_view word,
                       std::span<const std::string_view> known) {
    return UsageError(message, ClosestWord(word, known));
}

void AllowOnly(const Options& options, const std::vector<std::string>& allowed) {
    // --help, --version and --quiet are not listed, so no command refuses them. A new option must
    // be added here, or it is silently accepted everywhere.
    const std::pair<bool, const char*> given[] = {
        {options.contacts.has_value(), "--contacts"},
        {options.output.has_value(), "--output"},
        {options.format.has_value(), "--format"},
        {options.maxLoss.has_value(), "--max-loss"},
        {options.from.has_value(), "--from"},
        {options.minMessages.has_value(), "--min-messages"},
        {options.since.has_value(), "--since"},
        {options.lockWait.has_value(), "--lock-wait"},
        {options.name.has_value(), "--name"},
        {options.netrc.has_value(), "--netrc"},
        {options.caCert.has_value(), "--cacert"},
        {options.timeout.has_value(), "--timeout"},
        {options.expireAfter.has_value(), "--expire-after"},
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

void AllowNoOperands(const Options& options) {
    if (!options.operands.empty()) {
        throw UsageError("Unerwartetes Argument " + options.operands.front());
    }
}

const std::string& SingleOperand(const Options& options, const char* noneText,
                                 const char* manyText) {
    // A lone empty operand counts as none, while two operands count as too many even if one is
    // empty.
    if (options.operands.size() != 1 || options.operands.front().empty()) {
        throw UsageError(options.operands.size() > 1 ? manyText : noneText);
    }
    // Refers into options, which must outlive the result.
    return options.operands.front();
}

std::string ContactFolderOption(const Options& options, const core::ProgramFolderPlace& program) {
    std::string folder;
    if (options.contacts) {
        // Where the window would show an empty folder, a server run must not write an empty list.
        core::RequireReadableFolder(*options.contacts);
        folder = *options.contacts;
    } else {
        folder = core::DefaultContactFolder(program);
    }
    // An empty folder is the root folder, as its lists' paths "/" + name say.
    while (folder.ends_with('/')) {
        // "/srv/lists//" becomes "/srv/lists", and "/" becomes empty. ParseOptions refuses an
        // empty --contacts, so for that option an empty result can only mean the root.
        folder.pop_back();
    }
    return folder;
}

}  // namespace cli
