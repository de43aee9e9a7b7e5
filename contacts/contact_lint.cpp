#include "contacts/contact_lint.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "contacts/file_io.h"
#include "contacts/filter_domain.h"
#include "contacts/line_reader.h"
#include "contacts/lint_entry_checks.h"
#include "contacts/quoted_text.h"
#include "contacts/text_codec.h"
#include "contacts/whitelist_entry.h"

namespace contacts {
namespace {

struct LineRef {
    std::size_t path;  // index into the paths
    std::size_t line;
    std::string text;
};

bool IsComment(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first != std::string_view::npos && (line[first] == ';' || line[first] == '#');
}

bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// A list saved as UTF-16: a byte-order mark, or NUL in every second byte of its start.
bool LooksLikeUtf16(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        return true;
    }
    const std::size_t sample = std::min<std::size_t>(bytes.size(), 64) & ~std::size_t{1};
    if (sample < 4) {
        return false;
    }
    for (const std::size_t odd : {std::size_t{0}, std::size_t{1}}) {
        bool allNul = true;
        for (std::size_t i = odd; i < sample && allNul; i += 2) {
            allNul = bytes[i] == '\0';
        }
        if (allNul) {
            return true;
        }
    }
    return false;
}

// An entry in a message: decoded as the program shows every text, a long one cut short.
std::string Quoted(std::string_view entry) { return QuotedExcerpt(entry); }

const char* EncodingName(std::string_view entry) {
    return DetectEncoding(entry) == TextEncoding::Utf8 ? "UTF-8" : "Windows-1252";
}

// The key under which entries that differ only in encoding or in case are the same: the
// decoded text, lowercased in full.
std::string SameDomainKey(std::string_view entry) {
    const std::u16string lower = DecodedWithCase(entry, CaseMapping::Lowercase);
    return std::string(reinterpret_cast<const char*>(lower.data()), lower.size() * 2);
}

// Enough for the international entries of real lists, little for a million distinct ones.
constexpr std::size_t kRememberedProblems = 100000;

class Linter {
public:
    explicit Linter(const std::vector<std::string>& paths) : paths_(paths) {}

    std::vector<LintFinding> Run() {
        for (std::size_t index = 0; index < paths_.size(); ++index) {
            if (IsRegularFile(paths_[index])) {
                LintList(index);
            }
        }
        ReportVariants();
        std::stable_sort(findings_.begin(), findings_.end(),
                         [](const LintFinding& a, const LintFinding& b) {
                             return a.path != b.path ? a.path < b.path : a.line < b.line;
                         });
        return std::move(findings_);
    }

private:
    void Add(std::size_t path, std::size_t line, const char* kind, std::string message,
             std::string_view text) {
        findings_.push_back({paths_[path], line, kind, std::move(message), std::string(text)});
    }

    void Add(std::size_t path, std::size_t line, std::optional<EntryFinding> finding,
             std::string_view text) {
        if (finding) {
            Add(path, line, finding->kind, std::move(finding->message), text);
        }
    }

    // What a valid domain may still hide: one label only, or characters the filter formats
    // change unseen.
    void LintValidDomain(std::size_t path, std::size_t number, const std::string& entry,
                         std::string_view line) {
        if (IsAscii(entry)) {
            Add(path, number, SingleLabelFinding(entry, TrimmedDomainPart(entry)), line);
            return;
        }
        const FilterDomain domain = DomainOfEntry(entry);
        Add(path, number, SingleLabelFinding(entry, domain.unicode), line);
        for (EntryFinding& finding : HiddenCharacterFindings(entry, domain.unicode)) {
            Add(path, number, std::move(finding), line);
        }
    }

    void LintList(std::size_t path) {
        std::size_t number = 0;
        std::string entry;
        bool lastGaveEntry = false;
        ListReading reading;
        const std::size_t before = findings_.size();
        ReadNumberedListLinesOrThrow(
            paths_[path],
            [&](std::string_view line, std::size_t lineNumber) {
                number = lineNumber;
                lastGaveEntry = LintLine(path, number, line, entry);
            },
            &reading);
        if (LooksLikeUtf16(reading.head)) {
            // Its lines mean nothing; one finding says why.
            findings_.resize(before);
            Add(path, 1, "utf-16",
                "Die Liste sieht nach UTF-16 aus und ergibt so keine Einträge; sie muss als "
                "UTF-8 oder Windows-1252 gespeichert sein.",
                "");
            return;
        }
        if (reading.nulOffset != UINT64_MAX && !reading.nulStartsLine) {
            Add(path, number,
                NulInLineFinding(lastGaveEntry ? std::string_view(entry) : std::string_view(),
                                 reading.fileSize - reading.nulOffset),
                "");
            return;
        }
        if (reading.nulOffset != UINT64_MAX) {
            // The NUL starts the line after the last one read.
            Add(path, number + 1, "nul",
                "Ein NUL-Byte beendet das Lesen der Liste; die " +
                    std::to_string(reading.fileSize - reading.nulOffset) +
                    " Bytes ab ihm werden nicht gelesen.",
                "");
        }
    }

    // Returns whether the line gives an entry.
    bool LintLine(std::size_t path, std::size_t number, std::string_view line, std::string& entry) {
        if (!EntryFromLine(line, entry)) {
            if (!IsBlank(line) && !IsComment(line)) {
                Add(path, number, "no-entry",
                    "Die Zeile ergibt keinen Eintrag: sie enthält kein @ und ist kein Kommentar "
                    "(; oder #).",
                    line);
            }
            return false;
        }
        if (EntryIsCut(line)) {
            // Cut at the limit, the domain is always too long as well: one finding says it.
            Add(path, number, "cut",
                "Der Eintrag wird nach " + std::to_string(kMaxEntryTail) +
                    " Zeichen abgeschnitten: " + Quoted(entry.substr(0, 40)) + " …",
                line);
            return true;
        }
        if (IsPlainDomainEntry(entry)) {
            // most lines: nothing more to find, and nothing to work out
            Add(path, number, SingleLabelFinding(entry, std::string_view(entry).substr(2)), line);
            return true;
        }
        const std::string_view domain = std::string_view(entry).substr(2);
        if (TrimmedDomainPart(entry).size() != domain.size() && !TrimmedDomainPart(entry).empty()) {
            Add(path, number, "spaces",
                "Leerzeichen oder Tabulator um die Domain in " + Quoted(entry) +
                    ": twexlist.txt behält sie, ein Filter, der die Datei wörtlich liest, "
                    "findet den Eintrag nicht; die Formate postfix, exim und rspamd schreiben "
                    "die Domain ohne sie.",
                line);
        }
        const std::string problem = ProblemOf(entry);
        if (!problem.empty()) {
            Add(path, number, "invalid-domain",
                Quoted(entry) + " ist keine gültige Domain für einen Mailfilter: " + problem + ".",
                line);
        } else {
            LintValidDomain(path, number, entry, line);
        }
        if (!IsAscii(entry)) {
            NoteSpelling(entry);
        }
        return true;
    }

    // Remembers one entry per spelling (by a hash of its key); a second, different entry of the
    // same hash makes both candidates, whose keys and lines are looked at again at the end.
    void NoteSpelling(const std::string& entry) {
        const std::uint64_t spelling = std::hash<std::string>{}(SameDomainKey(entry));
        const auto [first, isNew] = firstEntryOf_.try_emplace(spelling, entry);
        if (!isNew && first->second != entry) {
            variantEntries_.insert(first->second);
            variantEntries_.insert(entry);
        }
    }

    // The problem of an entry's domain. International ones are remembered, as working them out
    // takes ICU; plain ones are checked again each time, which is cheaper than looking up.
    std::string ProblemOf(const std::string& entry) {
        if (IsAscii(entry)) {
            return DomainOfEntry(entry).problem;
        }
        const auto found = problems_.find(entry);
        if (found != problems_.end()) {
            return found->second;
        }
        std::string problem = DomainOfEntry(entry).problem;
        if (problems_.size() < kRememberedProblems) {
            problems_.emplace(entry, problem);
        }
        return problem;
    }

    // Entries that give separate whitelist entries for what is one domain: their lines are
    // found in a second reading, which only lists that have such entries need.
    void ReportVariants() {
        if (variantEntries_.empty()) {
            return;
        }
        std::map<std::string, std::map<std::string, std::vector<LineRef>>> groups;
        std::string entry;
        for (std::size_t path = 0; path < paths_.size(); ++path) {
            ReadNumberedListLines(paths_[path], [&](std::string_view line, std::size_t number) {
                if (EntryFromLine(line, entry) && variantEntries_.contains(entry)) {
                    groups[SameDomainKey(entry)][entry].push_back(
                        {path, number, std::string(line)});
                }
            });
        }
        for (const auto& [key, entries] : groups) {
            for (const auto& [one, lines] : entries) {
                for (const auto& [other, otherLines] : entries) {
                    if (other != one) {
                        ReportVariant(one, lines, other, otherLines.front());
                    }
                }
            }
        }
    }

    void ReportVariant(const std::string& entry, const std::vector<LineRef>& lines,
                       const std::string& other, const LineRef& otherLine) {
        const std::string how = AsUtf8(entry) == AsUtf8(other) ? "nur in der Kodierung"
                                                               : "nur in der Groß-/Kleinschreibung";
        for (const LineRef& line : lines) {
            Add(line.path, line.line, "variant",
                Quoted(entry) + " (" + EncodingName(entry) + ") unterscheidet sich von " +
                    Quoted(other) + " (" + EncodingName(other) + ", " + paths_[otherLine.path] +
                    ":" + std::to_string(otherLine.line) + ") " + how +
                    " und ergibt doch einen eigenen Eintrag.",
                line.text);
        }
    }

    const std::vector<std::string>& paths_;
    std::vector<LintFinding> findings_;
    std::unordered_map<std::string, std::string> problems_;
    std::unordered_map<std::uint64_t, std::string> firstEntryOf_;
    std::unordered_set<std::string> variantEntries_;
};

}  // namespace

std::vector<LintFinding> LintContactLists(const std::vector<std::string>& paths) {
    return Linter(paths).Run();
}

}  // namespace contacts
