/*
 * Gathers a run's log lines and findings and puts them in a text box in batches. Plain lines move
 * to the box at the next show(); findings wait apart until a summary is given and then follow as
 * one block, so a box line leads to its finding by its distance from the block's start. This needs
 * one box line per entry, and a clear() before each run.
 */
#include "main/run_log.h"

#include <QPlainTextEdit>
#include <QTextDocument>

#include "ui/display_text.h"

namespace {

// A junk list can give millions of findings; the first ones tell what to mend, lint lists all.
constexpr std::size_t kMostShownFindings = 10000;

QString Counted(std::size_t count, const char* one, const char* many) {
    return QString::number(count) + u' ' + QString::fromUtf8(count == 1 ? one : many);
}

// A list's path below the contact folder, as the run builds it (folder + "/" + name).
std::string_view RelativePath(std::string_view path, const std::string& contactFolder) {
    // The slash belongs to the prefix: with the folder "/a/b", "/a/b/x" becomes "x", but "/a/bc/x"
    // stays whole.
    const std::string prefix = contactFolder + '/';
    return path.starts_with(prefix) ? path.substr(prefix.size()) : path;
}

}  // namespace

void RunLog::clear(std::string contactFolder) {
    box_.clear();
    contactFolder_ = std::move(contactFolder);
    lines_.clear();
    findingLines_.clear();
    findings_.clear();
    findingsNotShown_ = 0;
    firstFindingLine_ = -1;
}

void RunLog::addLine(std::string_view line) { lines_.append(ui::ToLogLine(line)); }

void RunLog::addFinding(const core::LintFinding& finding) {
    if (findings_.size() == kMostShownFindings) {
        ++findingsNotShown_;
        return;
    }
    findingLines_.append(ui::ToLogLine(RelativePath(finding.path, contactFolder_)) + u':' +
                         QString::number(finding.line) + QStringLiteral(": ") +
                         ui::ToLogLine(finding.message));
    findings_.push_back({finding.path, finding.line});
}

void RunLog::show(const std::optional<QString>& summary) {
    QStringList shown = std::move(lines_);
    // A moved-from list has no guaranteed content, so it is emptied explicitly.
    lines_.clear();
    if (summary) {
        shown.append(QString());
        // Lines of the run may stand in the box already, shown while it went.
        const int linesInBox = box_.document()->isEmpty() ? 0 : box_.blockCount();
        firstFindingLine_ = linesInBox + static_cast<int>(shown.size());
        shown.append(findingLines_);
        if (findingsNotShown_ > 0) {
            shown.append(QStringLiteral("… und %1 weitere Befunde (alle zeigt greylist-cli lint)")
                             .arg(findingsNotShown_));
        }
        shown.append(*summary);
        findingLines_.clear();
    }
    if (!shown.isEmpty()) {
        box_.appendPlainText(shown.join(u'\n'));
    }
}

std::optional<FindingPlace> RunLog::findingOnLine(int line) const {
    if (firstFindingLine_ < 0 || line < firstFindingLine_ ||
        line - firstFindingLine_ >= static_cast<int>(findings_.size())) {
        return std::nullopt;
    }
    return findings_[static_cast<std::size_t>(line - firstFindingLine_)];
}

QString RunSummary(std::size_t entries, std::size_t lists, std::size_t findings) {
    return Counted(entries, "Eintrag", "Einträge") + QStringLiteral(" aus ") +
           Counted(lists, "Kontaktliste", "Kontaktlisten") + QStringLiteral(", ") +
           Counted(findings, "Befund", "Befunde");
}

QString FindingCount(std::size_t findings) {
    return Counted(findings, "Befund", "Befunde") + QStringLiteral(" im Protokoll");
}
