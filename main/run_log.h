#pragma once

#include <QStringList>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/lint/contact_lint.h"

class QPlainTextEdit;

/// A contact list line a finding names.
struct FindingPlace {
    std::string path;
    std::size_t line;
};

/// The page "Protokoll" of a whitelist run: the log lines, then the findings of the lists read
/// as "DATEI:ZEILE: Meldung" (the first ten thousand) and a summary line. Lines are gathered and
/// put into the box at once: one by one, each would cost a layout of the log.
class RunLog {
public:
    explicit RunLog(QPlainTextEdit& box) : box_(box) {}

    /// Empties the box and forgets the findings of the run before; findings are shown with their
    /// paths relative to contactFolder, where long paths would wrap each over several lines.
    void clear(std::string contactFolder);
    void addLine(std::string_view line);
    void addFinding(const core::LintFinding& finding);
    /// Puts the lines gathered so far into the box, then the findings and summary when given.
    void show(const std::optional<QString>& summary = std::nullopt);

    /// The finding shown on that line (0-based) of the box.
    std::optional<FindingPlace> findingOnLine(int line) const;

private:
    QPlainTextEdit& box_;
    std::string contactFolder_;
    QStringList lines_;
    QStringList findingLines_;
    std::vector<FindingPlace> findings_;
    std::size_t findingsNotShown_ = 0;
    int firstFindingLine_ = -1;
};

/// "191 Einträge aus 7 Kontaktlisten, 14 Befunde", in the singular where it is one.
QString RunSummary(std::size_t entries, std::size_t lists, std::size_t findings);

/// "14 Befunde im Protokoll", for the status bar, which either page shows.
QString FindingCount(std::size_t findings);
