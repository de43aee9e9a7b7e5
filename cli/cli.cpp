#include "cli/cli.h"

#include "cli/build_command.h"
#include "cli/help.h"
#include "cli/inspect_commands.h"
#include "cli/options.h"
#include "contacts/contact_import.h"
#include "contacts/messages.h"
#include "contacts/user_error.h"

namespace cli {
namespace {

int Import(const Options& options, const std::string& programFolder, std::ostream& out) {
    AllowOnly(options, {"--contacts"});
    if (options.operands.size() != 1) {
        throw UsageError(options.operands.empty() ? "Keine Quelldatei angegeben"
                                                  : "Nur eine Quelldatei erlaubt");
    }
    const std::string destination = contacts::ImportContactList(
        options.operands.front(), ContactFolderOption(options, programFolder));
    out << contacts::FormatMessage(contacts::messages::kFileCreated, destination) << '\n';
    return kSuccess;
}

int Dispatch(const std::vector<std::string>& args, const std::string& programFolder,
             std::ostream& out, std::ostream& err) {
    const Options options = ParseOptions(args);
    if (options.help) {
        out << kHelp;
        return kSuccess;
    }
    if (options.version) {
        out << kVersionLine << '\n';
        return kSuccess;
    }
    if (options.command.empty()) {
        throw UsageError("Kein Befehl angegeben");
    }
    if (options.command == "build") {
        return Build(options, programFolder, out, err);
    }
    if (options.command == "import") {
        return Import(options, programFolder, out);
    }
    if (options.command == "explain") {
        return Explain(options, programFolder, out);
    }
    if (options.command == "lint") {
        return Lint(options, programFolder, out);
    }
    throw UsageError("Unbekannter Befehl " + options.command);
}

}  // namespace

int Run(const std::vector<std::string>& args, const std::string& programFolder, std::ostream& out,
        std::ostream& err) {
    int status = kFailure;
    try {
        status = Dispatch(args, programFolder, out, err);
    } catch (const UsageError& error) {
        err << contacts::WithFullStop(error.what()) << "\n\n" << kHelp;
        return kUsage;
    } catch (const std::exception& error) {
        out.flush();
        err << contacts::WithFullStop(contacts::MessageOf(error)) << '\n';
        return kFailure;
    }
    if (!out.flush()) {
        err << "Die Ausgabe konnte nicht vollständig geschrieben werden.\n";
        return kFailure;
    }
    return status;
}

}  // namespace cli
