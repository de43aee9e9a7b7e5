#include "cli/inspect_commands.h"

#include <set>

#include "cli/cli.h"
#include "cli/json.h"
#include "contacts/contact_lint.h"
#include "contacts/entry_origins.h"
#include "contacts/quoted_text.h"
#include "contacts/text_codec.h"
#include "contacts/whitelist_run.h"

namespace cli {
namespace {

std::vector<std::string> ContactLists(const Options& options,
                                      const contacts::ProgramFolderPlace& program) {
    return contacts::ContactListPaths(ContactFolderOption(options, program));
}

void PrintFindings(const std::vector<contacts::LintFinding>& findings, Reporter& report) {
    for (const contacts::LintFinding& finding : findings) {
        report.Answer(finding.path + ':' + std::to_string(finding.line) + ": " + finding.message);
    }
}

void PrintJson(const std::vector<contacts::LintFinding>& findings, std::ostream& out) {
    out << '[';
    const char* separator = "\n";
    for (const contacts::LintFinding& finding : findings) {
        out << separator << "  {\"path\": " << JsonString(finding.path)
            << JsonPathBytes(finding.path) << ", \"line\": " << finding.line
            << ", \"kind\": " << JsonString(finding.kind)
            << ", \"message\": " << JsonString(finding.message)
            << ", \"text\": " << JsonString(finding.text) << '}';
        separator = ",\n";
    }
    out << (findings.empty() ? "]\n" : "\n]\n");
}

}  // namespace

int Explain(const Options& options, const contacts::ProgramFolderPlace& program, Reporter& report) {
    AllowOnly(options, {"--contacts"});
    if (options.operands.size() != 1 || options.operands.front().empty()) {
        throw UsageError(options.operands.size() > 1
                             ? "Nur eine Adresse, Domain oder ein Eintrag erlaubt"
                             : "Keine Adresse, Domain oder Eintrag angegeben");
    }
    const std::string entry = contacts::EntryForQuery(options.operands.front());
    bool yielded = false;
    for (const contacts::ExplainingLine& line :
         contacts::ExplainEntry(ContactLists(options, program), entry)) {
        std::string text = line.origin.path + ':' + std::to_string(line.origin.line) + ": " +
                           contacts::AsUtf8(line.origin.text);
        if (!line.sameEntry) {
            text += "   [dieselbe Domain als " + contacts::AsUtf8(line.entry) + ']';
        }
        report.Answer(text);
        yielded = yielded || line.sameEntry;
    }
    if (!yielded) {
        report.Answer("Keine Zeile der Kontaktlisten ergibt den Eintrag " +
                      contacts::QuotedExcerpt(entry) + ".");
        return kChanged;
    }
    report.Answer("Eintrag: " + contacts::AsUtf8(entry));
    return kSuccess;
}

int Lint(const Options& options, const contacts::ProgramFolderPlace& program, Reporter& report) {
    AllowOnly(options, {"--contacts", "--json"});
    if (!options.operands.empty()) {
        throw UsageError("Unerwartetes Argument " + options.operands.front());
    }
    const std::vector<std::string> paths = ContactLists(options, program);
    const std::vector<contacts::LintFinding> findings = contacts::LintContactLists(paths);
    if (options.json) {
        PrintJson(findings, report.out());
    } else {
        PrintFindings(findings, report);
        std::set<std::string> lists;
        for (const contacts::LintFinding& finding : findings) {
            lists.insert(finding.path);
        }
        report.out() << findings.size() << (findings.size() == 1 ? " Befund" : " Befunde") << " in "
                     << lists.size() << " von " << paths.size() << " Kontaktlisten.\n";
    }
    return findings.empty() ? kSuccess : kChanged;
}

}  // namespace cli
