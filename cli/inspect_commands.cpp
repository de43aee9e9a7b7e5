/*
 * Answers questions about the contact lists without writing a whitelist. Explain looks for the
 * list lines behind an entry and weighs them against the exclusions, or, with --format, shows what
 * they become in a filter's table. Lint passes findings to one sink as they arrive and prints them
 * as text or as a JSON array. Both print through the reporter and use exit 4 for a result worth a
 * look, while errors pass on to Run.
 */
#include "cli/inspect_commands.h"

#include <algorithm>
#include <set>

#include "cli/cli.h"
#include "cli/json.h"
#include "core/lint/contact_lint.h"
#include "core/lint/entry_origins.h"
#include "core/lint/exclusion_lint.h"
#include "core/lint/filter_explain.h"
#include "core/messages.h"
#include "core/text/quoted_text.h"
#include "core/text/text_codec.h"
#include "core/whitelist/provider_entries.h"
#include "core/whitelist/shared_providers.h"
#include "core/whitelist/whitelist_format.h"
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

// The separator goes before each object, since nobody knows yet whether another will follow: the
// first gets a line break after the "[", later ones a comma as well. JsonPathBytes follows the
// path's value directly, so any text it gives has to bring its own leading comma.
void PrintJson(const core::LintFinding& finding, bool first, std::ostream& out) {
    out << (first ? "\n" : ",\n") << "  {\"path\": " << JsonString(finding.path)
        << JsonPathBytes(finding.path) << ", \"line\": " << finding.line
        << ", \"kind\": " << JsonString(finding.kind)
        << ", \"message\": " << JsonString(finding.message)
        << ", \"text\": " << JsonString(finding.text) << '}';
}

}  // namespace

namespace {

// twexlist is a known format but is refused here, because explain without --format already answers
// for it.
core::WhitelistFormat FilterFormatOption(const std::string& name) {
    const auto format = core::WhitelistFormatNamed(name);
    if (!format || *format == core::WhitelistFormat::Twexlist) {
        constexpr std::string_view kFilterFormats[] = {"postfix", "exim", "rspamd"};
        throw UnknownWord(
            "explain --format erwartet postfix, exim oder rspamd, nicht »" + name + "«", name,
            kFilterFormats);
    }
    return *format;
}

// explain --format: the lines behind what the filter finds, and those its format leaves out.
int ExplainFilterLine(const Options& options, const std::string& query,
                      const core::ProgramFolderPlace& program, Reporter& report) {
    // Parsed before the lists are read, so a wrong word ends the call at once.
    const core::WhitelistFormat format = FilterFormatOption(*options.format);
    const core::FilterExplanation explanation = core::ExplainFilterLine(
        ContactLists(options, program), query, format, core::SharedProviders::Installed());
    const std::string formatName(core::WhitelistFormatName(format));
    for (const core::FilterLineExplanation& line : explanation.lines) {
        report.Answer(line.origin.path + ':' + std::to_string(line.origin.line) + ": " +
                      core::AsUtf8(line.origin.text));
        for (const std::string& tableLine : line.tableLines) {
            report.Answer("    -> " + tableLine);
        }
        if (!line.leftOut.empty()) {
            report.Answer("    fehlt im Format " + formatName + ": " + line.leftOut);
        }
    }
    // The status follows matched, not the number of lines printed: a line shown above may be there
    // only to say why the format leaves it out.
    if (!explanation.matched) {
        report.Answer("Keine Zeile der Kontaktlisten ergibt im Format " + formatName +
                      " eine Zeile für " + core::QuotedExcerpt(query) + ".");
        return kNoLineFound;
    }
    return kSuccess;
}

}  // namespace

int Explain(const Options& options, const core::ProgramFolderPlace& program, Reporter& report) {
    AllowOnly(options, {"--contacts", "--format"});
    const std::string& query =
        SingleOperand(options, "Keine Adresse, Domain oder Eintrag angegeben",
                      "Nur eine Adresse, Domain oder ein Eintrag erlaubt");
    if (options.format) {
        return ExplainFilterLine(options, query, program, report);
    }
    const std::string entry = core::EntryForQuery(query);
    const core::Exclusions exclusions =
        core::Exclusions::ReadFrom(ContactFolderOption(options, program));
    // The first three flags look only at lines that give exactly this entry: yielded is set by any
    // of them, yieldedUnexcluded by one that no exclusion hits, patternLine by one of those that
    // is also a pattern. otherForm notes lines that give the same domain in another form. With two
    // exact lines, one of them excluded, the entry still counts as present; if both are excluded,
    // it is reported as absent.
    bool yielded = false;
    bool yieldedUnexcluded = false;
    bool patternLine = false;
    bool otherForm = false;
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
        // Null means that no exclusion hits this line. The line is printed either way, with the
        // reason behind it.
        const core::ExclusionLine* excludedBy = exclusions.OfContactLine(line.origin.text);
        if (excludedBy != nullptr) {
            text += "   [" + core::ExcludedBecause(*excludedBy) + ']';
        }
        report.Answer(text);
        yielded = yielded || line.sameEntry;
        yieldedUnexcluded = yieldedUnexcluded || (line.sameEntry && excludedBy == nullptr);
        patternLine = patternLine || (line.sameEntry && excludedBy == nullptr &&
                                      core::IsPatternLine(line.origin.text));
        otherForm = otherForm || !line.sameEntry;
    }
    // An exclusion can hit the entry's domain as well as single lines, so the entry may be absent
    // although a line above carries no exclusion mark. If both apply, the domain's exclusion is
    // the reason given.
    const core::ExclusionLine* entryExcludedBy = exclusions.OfDomain(entry);
    if (yielded && (entryExcludedBy != nullptr || !yieldedUnexcluded)) {
        report.Answer("Der Eintrag " + core::QuotedExcerpt(entry) + " fehlt in der Whitelist" +
                      (entryExcludedBy != nullptr
                           ? ": " + core::ExcludedBecause(*entryExcludedBy)
                           : std::string(": jede Zeile, die ihn ergibt, ist ausgeschlossen")) +
                      ".");
        return kNoLineFound;
    }
    if (!yielded) {
        report.Answer("Keine Zeile der Kontaktlisten ergibt den Eintrag " +
                      core::QuotedExcerpt(entry) + ".");
        // Explains why lines were printed above although none gives the entry: they have its
        // domain in another form.
        if (otherForm) {
            report.Answer(
                "Die Filterformate schreiben die Domain der Zeilen oben; was ein Filter "
                "findet, zeigt explain --format postfix|exim|rspamd.");
        }
        return kNoLineFound;
    }
    // Reached only if at least one line that is not excluded gives the entry and its domain is not
    // excluded either. The check below cuts two characters off the entry, so "*@example.org" is
    // looked up as "example.org"; an entry has to keep that two-character prefix.
    report.Answer("Eintrag: " + core::AsUtf8(entry));
    // Addresses alone do not put a shared provider into twexlist.txt.
    if (!patternLine && core::SharedProviders::Installed().Contains(entry.substr(2))) {
        report.Answer(
            core::FormatMessage(core::messages::filter::kProviderEntryLeftOut,
                                {core::QuotedExcerpt(entry), core::QuotedExcerpt(entry)}));
    }
    return kSuccess;
}

int Lint(const Options& options, const core::ProgramFolderPlace& program, Reporter& report) {
    AllowOnly(options, {"--contacts", "--json"});
    AllowNoOperands(options);
    // Sorted by list, the findings of each list come in line order; none is held.
    std::vector<std::string> paths = ContactLists(options, program);
    std::sort(paths.begin(), paths.end());
    // Holds each list with a finding once, however many it has, for the "x von y" of the closing
    // line.
    std::set<std::string, std::less<>> lists;
    if (options.json) {
        report.out() << '[';
    }
    // Two counters, because findings is set only when a lint call returns, while printed grows
    // with each JSON object. If the first call throws after two findings, findings is still 0 but
    // printed is 2, and the array is closed correctly.
    std::size_t findings = 0;
    std::size_t printed = 0;
    // Without objects the output is "[]"; otherwise the bracket goes on a line of its own after
    // the last object.
    const auto closeJson = [&] {
        if (options.json) {
            report.out() << (printed == 0 ? "]\n" : "\n]\n");
        }
    };
    const core::FindingSink print = [&](const core::LintFinding& finding) {
        if (options.json) {
            // The old value of printed decides the separator, so only the first object goes
            // without a comma. The flush after each object lets a reader follow a long run.
            PrintJson(finding, printed++ == 0, report.out());
            report.out().flush();
        } else {
            PrintFinding(finding, report);
        }
        lists.insert(finding.path);
    };
    try {
        // Both checks feed the same sink, so their findings form one array. The exclusions are
        // read inside the try as well: if that fails, the array is still closed.
        findings = core::LintContactLists(paths, print);
        findings += core::LintExclusions(
            paths, core::Exclusions::ReadFrom(ContactFolderOption(options, program)), print);
    } catch (...) {
        // A list that fails mid-run: what was found so far stays valid JSON; the error and
        // exit 1 say that it is not all.
        closeJson();
        // Rethrown unchanged, so that Run can report the error by its own type.
        throw;
    }
    closeJson();
    // Left out with --json, where a line of text after the array would make the output invalid.
    if (!options.json) {
        report.out() << findings << (findings == 1 ? " Befund" : " Befunde") << " in "
                     << lists.size() << " von " << paths.size() << " Kontaktlisten.\n";
    }
    return findings == 0 ? kSuccess : kFindings;
}

}  // namespace cli
