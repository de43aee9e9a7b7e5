#include "cli/inspect_commands.h"

#include <set>

#include "cli/cli.h"
#include "cli/json.h"
#include "contacts/contact_lint.h"
#include "contacts/entry_origins.h"
#include "contacts/text_codec.h"
#include "contacts/whitelist_run.h"

namespace cli {
namespace {

std::vector<std::string> ContactLists(const Options& options, const std::string& programFolder) {
    return contacts::ContactListPaths(ContactFolderOption(options, programFolder));
}

void PrintFindings(const std::vector<contacts::LintFinding>& findings, std::ostream& out) {
    for (const contacts::LintFinding& finding : findings) {
        out << finding.path << ':' << finding.line << ": " << finding.message << '\n';
    }
}

void PrintJson(const std::vector<contacts::LintFinding>& findings, std::ostream& out) {
    out << '[';
    const char* separator = "\n";
    for (const contacts::LintFinding& finding : findings) {
        out << separator << "  {\"path\": " << JsonString(finding.path)
            << ", \"line\": " << finding.line << ", \"kind\": " << JsonString(finding.kind)
            << ", \"message\": " << JsonString(finding.message)
            << ", \"text\": " << JsonString(finding.text) << '}';
        separator = ",\n";
    }
    out << (findings.empty() ? "]\n" : "\n]\n");
}

}  // namespace

int Explain(const Options& options, const std::string& programFolder, std::ostream& out) {
    AllowOnly(options, {"--contacts"});
    if (options.operands.size() != 1) {
        throw UsageError(options.operands.empty()
                             ? "Keine Adresse, Domain oder Eintrag angegeben"
                             : "Nur eine Adresse, Domain oder ein Eintrag erlaubt");
    }
    const std::string entry = contacts::EntryForQuery(options.operands.front());
    bool yielded = false;
    for (const contacts::ExplainingLine& line :
         contacts::ExplainEntry(ContactLists(options, programFolder), entry)) {
        out << line.origin.path << ':' << line.origin.line << ": "
            << contacts::AsUtf8(line.origin.text);
        if (!line.sameEntry) {
            out << "   [dieselbe Domain als " << contacts::AsUtf8(line.entry) << ']';
        }
        out << '\n';
        yielded = yielded || line.sameEntry;
    }
    if (!yielded) {
        out << "Keine Zeile der Kontaktlisten ergibt den Eintrag " << entry << ".\n";
        return kChanged;
    }
    out << "Eintrag: " << entry << '\n';
    return kSuccess;
}

int Lint(const Options& options, const std::string& programFolder, std::ostream& out) {
    AllowOnly(options, {"--contacts", "--json"});
    if (!options.operands.empty()) {
        throw UsageError("Unerwartetes Argument " + options.operands.front());
    }
    const std::vector<std::string> paths = ContactLists(options, programFolder);
    const std::vector<contacts::LintFinding> findings = contacts::LintContactLists(paths);
    if (options.json) {
        PrintJson(findings, out);
    } else {
        PrintFindings(findings, out);
        std::set<std::string> lists;
        for (const contacts::LintFinding& finding : findings) {
            lists.insert(finding.path);
        }
        out << findings.size() << (findings.size() == 1 ? " Befund" : " Befunde") << " in "
            << lists.size() << " von " << paths.size() << " Kontaktlisten.\n";
    }
    return findings.empty() ? kSuccess : kChanged;
}

}  // namespace cli
