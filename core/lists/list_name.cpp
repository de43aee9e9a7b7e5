/*
 * Decides which names a contact list may have and builds its file name; ContactListFileName goes
 * through ContactListName, which throws what ListNameProblem returns.
 */
#include "core/lists/list_name.h"

#include <algorithm>

#include "core/messages.h"
#include "core/text/quoted_text.h"
#include "core/user_error.h"

namespace core {
namespace {

constexpr std::string_view kExtension = ".kontakt";

bool EndsWithExtension(std::string_view name) {
    // The size test comes first, as stepping back from the end of a shorter name would leave its
    // bounds.
    return name.size() >= kExtension.size() &&
           std::equal(kExtension.begin(), kExtension.end(), name.end() - kExtension.size(),
                      [](char lower, char c) {
                          return lower == (c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
                      });
}

std::string_view WithoutExtension(std::string_view name) {
    return EndsWithExtension(name) ? name.substr(0, name.size() - kExtension.size()) : name;
}

}  // namespace

std::optional<std::string> ListNameProblem(std::string_view name) {
    // Testing the stem also refuses ".kontakt" (stem empty) and "..kontakt" (stem ".").
    const std::string_view stem = WithoutExtension(name);
    if (stem.empty() || stem == "." || stem == ".." ||
        name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
        return FormatMessage(messages::kInvalidListName, QuotedExcerpt(name));
    }
    return std::nullopt;
}

std::string ContactListName(std::string_view name) {
    if (auto problem = ListNameProblem(name)) {
        throw UserError(std::move(*problem));
    }
    // One ending is cut, no more: "a.kontakt.kontakt" gives "a.kontakt".
    return std::string(WithoutExtension(name));
}

std::string ContactListFileName(std::string_view name) {
    return ContactListName(name) + std::string(kExtension);
}

}  // namespace core
