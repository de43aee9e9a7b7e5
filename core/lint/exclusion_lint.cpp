/*
 * Reports list lines that an exclusion takes away: LintExclusions asks OfContactLine for the
 * responsible exclusion line and hands each finding to sink during reading, with the reason worded
 * by ExcludedBecause.
 */
#include "core/lint/exclusion_lint.h"

#include "core/lists/line_reader.h"
#include "core/messages.h"
#include "core/text/quoted_text.h"
#include "core/user_error.h"

namespace core {

std::string ExcludedBecause(const ExclusionLine& by) {
    return FormatMessage(messages::lint::kExcludedBy,
                         {ExclusionPlace(by), QuotedExcerpt(by.text)});
}

std::size_t LintExclusions(const std::vector<std::string>& paths, const Exclusions& exclusions,
                           const FindingSink& sink) {
    std::size_t found = 0;
    // Without exclusions no list is opened, so an unreadable list raises no error then.
    if (exclusions.empty()) {
        return found;
    }
    for (const std::string& path : paths) {
        ReadNumberedListLinesOrThrow(path, [&](std::string_view line, std::size_t number) {
            // The pointer is null when no exclusion applies; otherwise it names the exclusion line
            // quoted in the message.
            if (const ExclusionLine* by = exclusions.OfContactLine(line)) {
                ++found;
                sink(LintFinding{path, number, "excluded",
                                 FormatMessage(messages::lint::kExcludedLine,
                                               {QuotedExcerpt(line), ExcludedBecause(*by)}),
                                 std::string(line)});
            }
        });
    }
    return found;
}

}  // namespace core
