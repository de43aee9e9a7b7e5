/*
 * Suggests a known word by measuring the edit distance from the typed word to each candidate.
 * ClosestWord keeps the smallest distance so far and whether two candidates share it, while
 * EditDistance compares letters through Lower, so the suggestion keeps the candidate's own case.
 */
#include "cli/suggestion.h"

#include <algorithm>
#include <vector>

namespace cli {
namespace {

constexpr std::size_t kMostEdits = 2;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Edits from a to b: insertions, deletions, substitutions and swaps of neighbours.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    // Cell (i, j) holds the distance between the first i characters of a and the first j of b; row
    // and column 0 stand for the empty prefix.
    const std::size_t width = b.size() + 1;
    std::vector<std::size_t> d((a.size() + 1) * width);
    const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * width + j]; };
    for (std::size_t i = 0; i <= a.size(); ++i) {
        at(i, 0) = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        at(0, j) = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
            // A swap reads two rows back, so "ab" to "ba" costs 1 instead of two substitutions.
            if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) &&
                Lower(a[i - 2]) == Lower(b[j - 1])) {
                at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
            }
        }
    }
    return at(a.size(), b.size());
}

}  // namespace

std::optional<std::string> ClosestWord(std::string_view word,
                                       std::span<const std::string_view> known) {
    // A long typo is no typo: the distance table stays small.
    if (word.empty() || word.size() > 64) {
        return std::nullopt;
    }
    std::optional<std::string> closest;
    // An exclusive limit, as the loop asks for less: five letters start at 3 and allow two edits,
    // two letters start at 2 and allow one.
    std::size_t best = std::min(kMostEdits + 1, word.size());
    bool tied = false;
    for (const std::string_view candidate : known) {
        const std::size_t distance = EditDistance(word, candidate);
        if (distance < best) {
            best = distance;
            closest = std::string(candidate);
            tied = false;
        } else if (distance == best && closest) {
            // A strictly closer candidate later clears this again.
            tied = true;
        }
    }
    return tied ? std::nullopt : closest;
}

}  // namespace cli
