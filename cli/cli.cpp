#include "cli/cli.h"

#include <algorithm>
#include <map>
#include <optional>

#include "contacts/contact_folder.h"
#include "contacts/contact_import.h"
#include "contacts/list_order.h"
#include "contacts/messages.h"
#include "contacts/user_error.h"
#include "contacts/whitelist_collection.h"
#include "contacts/whitelist_run.h"

namespace cli {
namespace {

constexpr const char* kHelp =
    "Aufruf:\n"
    "  greylist-cli build [--contacts ORDNER] [--output DATEI]\n"
    "  greylist-cli import QUELLE [--contacts ORDNER]\n"
    "  greylist-cli --help\n"
    "\n"
    "build    Erstellt die Whitelist aus allen Kontaktlisten (*.kontakt) des Kontaktordners\n"
    "         und schreibt sie sortiert und ohne Doppelte als Zeilen \"*@domain\".\n"
    "import   Macht aus einer Liste von Domains (eine je Zeile) die Kontaktliste\n"
    "         QUELLE-Name.kontakt im Kontaktordner; jede Zeile wird zu \"*@\" + Zeile.\n"
    "\n"
    "Optionen:\n"
    "  --contacts ORDNER  Kontaktordner; ohne Angabe \"kontakte\" neben dem Programm,\n"
    "                     sonst der Programmordner.\n"
    "  --output DATEI     Ziel der Whitelist; ohne Angabe \"transfer/twexlist.txt\" neben\n"
    "                     dem Programm, sofern der Ordner \"transfer\" existiert.\n"
    "  --help             Zeigt diese Hilfe.\n"
    "\n"
    "Exit-Status: 0 bei Erfolg, 1 bei einem Datei-Fehler, 2 bei falschem Aufruf.\n";

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Command {
    std::vector<std::string> operands;
    std::map<std::string, std::string> options;
};

Command Parse(const std::vector<std::string>& args,
              const std::vector<std::string>& allowedOptions) {
    Command command;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!arg.starts_with("--")) {
            command.operands.push_back(arg);
            continue;
        }
        if (std::find(allowedOptions.begin(), allowedOptions.end(), arg) == allowedOptions.end()) {
            throw UsageError("Unbekannte Option " + arg);
        }
        if (i + 1 == args.size()) {
            throw UsageError("Option " + arg + " braucht einen Wert");
        }
        command.options[arg] = args[++i];
    }
    return command;
}

std::optional<std::string> Option(const Command& command, const std::string& name) {
    const auto found = command.options.find(name);
    return found == command.options.end() ? std::nullopt : std::optional(found->second);
}

std::string ContactFolder(const Command& command, const std::string& programFolder) {
    return Option(command, "--contacts").value_or(contacts::InitialContactFolder(programFolder));
}

int Build(const Command& command, const std::string& programFolder, std::ostream& out) {
    if (!command.operands.empty()) {
        throw UsageError("Unerwartetes Argument " + command.operands.front());
    }
    const std::string contactFolder = ContactFolder(command, programFolder);
    std::optional<std::string> target = Option(command, "--output");
    if (!target) {
        target = contacts::TransferTarget(programFolder);
    }
    if (!target) {
        throw UsageError("Kein Ordner transfer neben dem Programm: bitte --output DATEI angeben");
    }
    const contacts::ListOrder order(contacts::ListOrder::UserLocaleName());
    contacts::WhitelistCollection whitelist(order);
    contacts::RunWhitelist(contactFolder, *target, whitelist,
                           [&out](std::string_view line) { out << line << '\n'; });
    return kSuccess;
}

int Import(const Command& command, const std::string& programFolder, std::ostream& out) {
    if (command.operands.size() != 1) {
        throw UsageError(command.operands.empty() ? "Keine Quelldatei angegeben"
                                                  : "Nur eine Quelldatei erlaubt");
    }
    const std::string destination = contacts::ImportContactList(
        command.operands.front(), ContactFolder(command, programFolder));
    out << contacts::FormatMessage(contacts::messages::kFileCreated, destination) << '\n';
    return kSuccess;
}

}  // namespace

int Run(const std::vector<std::string>& args, const std::string& programFolder, std::ostream& out,
        std::ostream& err) {
    try {
        if (args.empty()) {
            throw UsageError("Kein Befehl angegeben");
        }
        if (std::find(args.begin(), args.end(), "--help") != args.end()) {
            out << kHelp;
            return kSuccess;
        }
        if (args.front() == "build") {
            return Build(Parse(args, {"--contacts", "--output"}), programFolder, out);
        }
        if (args.front() == "import") {
            return Import(Parse(args, {"--contacts"}), programFolder, out);
        }
        throw UsageError("Unbekannter Befehl " + args.front());
    } catch (const UsageError& error) {
        err << contacts::WithFullStop(error.what()) << "\n\n" << kHelp;
        return kUsage;
    } catch (const contacts::UserError& error) {
        out.flush();
        err << contacts::WithFullStop(error.what()) << '\n';
        return kFailure;
    }
}

}  // namespace cli
