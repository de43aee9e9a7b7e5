#include "cli/cli.h"

#include <cerrno>

#include "cli/build_command.h"
#include "cli/help.h"
#include "cli/import_command.h"
#include "cli/inspect_commands.h"
#include "cli/options.h"
#include "cli/reporter.h"
#include "core/files/leftover_notes.h"
#include "core/user_error.h"

namespace cli {
namespace {

// Runs the command of args; onlyHelp tells that stdout holds only the help or the version,
// which a reader may stop early (| head).
int Dispatch(const std::vector<std::string>& args, const core::ProgramFolderPlace& program,
             std::ostream& out, std::ostream& err, bool& onlyHelp) {
    const Options options = ParseOptions(args);
    if (options.help || options.version) {
        onlyHelp = true;
        if (options.help) {
            out << kHelp;
        } else {
            out << kVersionLine << '\n';
        }
        return kSuccess;
    }
    Reporter report(out, err, options.quiet);
    // What killed writers left is said even under --quiet: a backup left lying may be a trap.
    const core::LeftoverNotesTo leftoverNotes(
        [&report](const std::string& note) { report.Error("Warnung: " + note); });
    if (options.command.empty()) {
        throw UsageError("Kein Befehl angegeben");
    }
    if (options.command == "build") {
        return Build(options, program, report);
    }
    if (options.command == "import") {
        return Import(options, program, report);
    }
    if (options.command == "explain") {
        return Explain(options, program, report);
    }
    if (options.command == "lint") {
        return Lint(options, program, report);
    }
    constexpr std::string_view kCommands[] = {"build", "import", "explain", "lint"};
    throw UnknownWord("Unbekannter Befehl " + options.command, options.command, kCommands);
}

}  // namespace

int Run(const std::vector<std::string>& args, const core::ProgramFolderPlace& program,
        std::ostream& out, std::ostream& err) {
    int status = kFailure;
    bool onlyHelp = false;
    try {
        status = Dispatch(args, program, out, err, onlyHelp);
    } catch (const UsageError& error) {
        const std::string message = core::WithFullStop(error.what());
        err << "greylist-cli: " << Printable(message);
        if (error.suggestion()) {
            // A second sentence: the first ends in a full stop, also after a parenthesis.
            err << (message.ends_with('.') ? " " : ". ") << "Meinten Sie "
                << Printable(*error.suggestion()) << '?';
        }
        err << "\nAufruf: greylist-cli --help\n";
        return kUsage;
    } catch (const std::exception& error) {
        out.flush();
        err << Printable(core::WithFullStop(core::MessageNamingPath(error))) << '\n';
        return kFailure;
    }
    if (!out.flush()) {
        // The reader had what it wanted of the help; the log of a run, cut short, is reported.
        if (onlyHelp && errno == EPIPE) {
            return status;
        }
        err << "Die Ausgabe konnte nicht vollständig geschrieben werden.\n";
        return kFailure;
    }
    // Warnings lost on a full or closed stderr: nowhere to say so, but the status tells.
    if (!err.flush()) {
        return kFailure;
    }
    return status;
}

}  // namespace cli
