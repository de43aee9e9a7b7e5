#include "cli/inspect_commands.h"

#include <algorithm>
#include <set>

#include "cli/cli.h"
#include "cli/json.h"
#include "core/lint/contact_lint.h"
#include "core/lint/entry_origins.h"
#include "core/text/quoted_text.h"
#include "core/text/text_codec.h"
#include "core/whitelist/whitelist_run.h"

namespace cli {
namespace {

std::vector<std::string> ContactLists(const Options& options,
                                      const core::ProgramFolderPlace& program) {
    return core::ContactListPaths(ContactFolderOption(options, program));
}

void PrintFinding(const core::LintFinding& finding, Reporter& report) {
    report.Answer(finding.path + ':' + std::to_string(finding.line) + ": " + finding.message);
}

void PrintJson(const core::LintFinding& finding, bool first, std::ostream& out) {
    out << (first ? "\n" : ",\n") << "  {\"path\": " << JsonString(finding.path)
        << JsonPathBytes(finding.path) << ", \"line\": " << finding.line
        << ", \"kind\": " << JsonString(finding.kind)
        << ", \"message\": " << JsonString(finding.message)
        << ", \"text\": " << JsonString(finding.text) << '}';
}

}  // namespace

int Explain(const Options& options, const core::ProgramFolderPlace& program, Reporter& report) {
    AllowOnly(options, {"--contacts"});
    const std::string entry =
        core::EntryForQuery(SingleOperand(options, "Keine Adresse, Domain oder Eintrag angegeben",
                                          "Nur eine Adresse, Domain oder ein Eintrag erlaubt"));
    bool yielded = false;
    for (const core::ExplainingLine& line :
         core::ExplainEntry(ContactLists(options, program), entry)) {
        std::string text = line.origin.path + ':' + std::to_string(line.origin.line) + ": " +
                           core::AsUtf8(line.origin.text);
        if (!line.sameEntry) {
            text += "   [dieselbe Domain als " + core::AsUtf8(line.entry) + ']';
        }
        if (!line.importedFrom.empty()) {
            text += "   [" + core::AsUtf8(line.importedFrom) + ']';
        }
        report.Answer(text);
        yielded = yielded || line.sameEntry;
    }
    if (!yielded) {
        report.Answer("Keine Zeile der Kontaktlisten ergibt den Eintrag " +
                      core::QuotedExcerpt(entry) + ".");
        return kNoLineFound;
    }
    report.Answer("Eintrag: " + core::AsUtf8(entry));
    return kSuccess;
}

int Lint(const Options& options, const core::ProgramFolderPlace& program, Reporter& report) {
    AllowOnly(options, {"--contacts", "--json"});
    AllowNoOperands(options);
    // Sorted by list, the findings of each list come in line order; none is held.
    std::vector<std::string> paths = ContactLists(options, program);
    std::sort(paths.begin(), paths.end());
    std::set<std::string, std::less<>> lists;
    if (options.json) {
        report.out() << '[';
    }
    const std::size_t findings =
        core::LintContactLists(paths, [&](const core::LintFinding& finding) {
            if (options.json) {
                PrintJson(finding, lists.empty(), report.out());
            } else {
                PrintFinding(finding, report);
            }
            lists.insert(finding.path);
        });
    if (options.json) {
        report.out() << (findings == 0 ? "]\n" : "\n]\n");
    } else {
        report.out() << findings << (findings == 1 ? " Befund" : " Befunde") << " in "
                     << lists.size() << " von " << paths.size() << " Kontaktlisten.\n";
    }
    return findings == 0 ? kSuccess : kFindings;
}

}  // namespace cli
