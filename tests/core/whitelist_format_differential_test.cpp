// The filter formats' single pass (keys found again where they stand in the bytes, the lines of
// shared providers put in afterwards where their entries stand) against the plain way: every
// entry judged first, then the keys written in list order through a set of strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "core/whitelist/filter_domain.h"
#include "core/whitelist/provider_address.h"
#include "core/whitelist/shared_providers.h"
#include "core/whitelist/whitelist_format.h"

namespace {

// One entry that got through the judging pass, with its domain and rule kept so that neither is
// worked out again. The entry is a view into the caller's list, which must outlive it.
struct Judged {
    std::string_view entry;
    core::FilterDomain domain;
    core::FilterRule rule;
};

// The reference the fast code is held against. It judges each entry, asks once for the lines of
// the shared providers' entries, gathers the local parts per domain, and only then writes, so each
// step works on finished results of the one before.
core::FormattedWhitelist PlainFormat(std::span<const std::string_view> ordered,
                                     core::WhitelistFormat format,
                                     const core::FilterSources& sources) {
    core::FormattedWhitelist result;
    result.format = format;
    std::vector<Judged> judged;
    std::set<std::string, std::less<>> providerEntries;
    for (const std::string_view entry : ordered) {
        core::FilterDomain domain = core::DomainOfEntry(entry);
        if (!domain.problem.empty()) {
            result.rejected.push_back({std::string(entry), domain.problem,
                                       core::LeftOut::InvalidDomain, "", std::nullopt});
            continue;
        }
        // sources.providers must point to a list here, even when no entry belongs to a provider.
        const core::FilterRule rule = core::FilterRuleOf(domain, *sources.providers);
        if (rule == core::FilterRule::PublicSuffix) {
            result.rejected.push_back({std::string(entry), "", core::LeftOut::PublicSuffix,
                                       domain.unicode, std::nullopt});
            continue;
        }
        if (rule == core::FilterRule::SharedProvider) {
            providerEntries.emplace(entry);
        }
        judged.push_back({entry, domain, rule});
    }
    // Called once with the provider entries together, and with an empty set when there are none.
    const auto lines = sources.linesOf(providerEntries);
    std::vector<core::RejectedEntry> invalid;
    std::map<std::string, std::vector<std::string>> localsAt;
    for (const Judged& item : judged) {
        // Local parts are gathered once per ASCII domain, at its first entry. *@müller-post.de and
        // *@xn--mller-post-9db.de share the key xn--mller-post-9db.de; without this test the
        // second would report the invalid lines again. It has to come before operator[] below,
        // which creates the key.
        if (item.rule != core::FilterRule::SharedProvider || localsAt.contains(item.domain.ascii)) {
            continue;
        }
        std::vector<std::string>& locals = localsAt[item.domain.ascii];
        for (const auto& [entry, origins] : lines) {
            // Entries are compared by domain, so the lines of each spelling count for the others
            // too.
            if (core::DomainOfEntry(entry).ascii != item.domain.ascii) {
                continue;
            }
            for (const core::LineOrigin& line : origins) {
                // Without a value the line is passed over in silence; a value marked invalid
                // becomes a remark that carries the line it came from.
                const auto local = core::LocalPartOfLine(line.text);
                if (local && !local->valid) {
                    invalid.push_back(
                        {entry, "", core::LeftOut::InvalidAddress, item.domain.unicode, line});
                } else if (local &&
                           std::find(locals.begin(), locals.end(), local->text) == locals.end()) {
                    // Kept in the order first met, since that is the order the keys are written
                    // in.
                    locals.push_back(local->text);
                }
            }
        }
    }
    // One set over the whole output: a key that two entries share is written where the first of
    // them stands.
    std::unordered_set<std::string> written;
    std::string bytes;
    for (const Judged& item : judged) {
        std::vector<std::vector<std::string>> keySets;
        if (item.rule == core::FilterRule::Domain) {
            // nullptr asks for the keys of the domain as a whole; below, each local part gets a
            // key set of its own. result.folded is handed along to take the forms that Postfix
            // would fold.
            keySets.push_back(core::FilterKeys(format, item.domain, nullptr,
                                               std::string(item.entry), result.folded));
        } else if (localsAt[item.domain.ascii].empty()) {
            // Reported per entry, so two spellings of a provider without addresses give two
            // remarks.
            result.rejected.push_back({std::string(item.entry), "",
                                       core::LeftOut::ProviderWithoutAddress, item.domain.unicode,
                                       std::nullopt});
        } else {
            for (const std::string& local : localsAt[item.domain.ascii]) {
                keySets.push_back(core::FilterKeys(format, item.domain, &local,
                                                   std::string(item.entry), result.folded));
            }
        }
        for (const auto& keys : keySets) {
            for (const std::string& key : keys) {
                if (written.insert(key).second) {
                    bytes += core::TableLine(format, key) + "\n";
                }
            }
        }
    }
    result.bytes.assign(bytes.begin(), bytes.end());
    // Invalid addresses come last, behind the remarks of the judging and the writing pass. Remarks
    // are compared by position, so this order is part of what is tested.
    std::move(invalid.begin(), invalid.end(), std::back_inserter(result.rejected));
    return result;
}

// Flattens both lists of remarks into one that compares with ==. Folded forms have no reason of
// their own; InvalidDomain only fills the field. Of an origin just the text is compared, not the
// file or the line number.
auto Remarks(const core::FormattedWhitelist& formatted) {
    std::vector<std::tuple<std::string, std::string, core::LeftOut, std::string, std::string>>
        remarks;
    for (const core::RejectedEntry& rejected : formatted.rejected) {
        remarks.emplace_back(rejected.entry, rejected.problem, rejected.reason, rejected.domain,
                             rejected.origin ? rejected.origin->text : "");
    }
    for (const core::FoldedForm& folded : formatted.folded) {
        remarks.emplace_back(folded.entry, folded.unicode, core::LeftOut::InvalidDomain,
                             folded.folded, folded.ascii);
    }
    return remarks;
}

// Plain hosts, umlauts in both IDN forms (so that two entries give one key), public suffixes,
// names no format takes, names Postfix would fold, and shared providers with good, repeated and
// invalid addresses, shuffled.
TEST(FormatWhitelistDifferentialTest, WritesWhatThePlainWayWrites) {
    std::vector<std::string> entries = {"*@de",
                                        "*@co.uk",
                                        "*@a..b",
                                        "*@ spaced.de ",
                                        "*@stra\xC3\x9F"
                                        "e.de",
                                        "*@strasse.de",
                                        "*@m\xC3\xBCnchen.de",
                                        "*@xn--mnchen-3ya.de",
                                        "*@M\xC3\x9CNCHEN.de",
                                        "*@gmail.com",
                                        "*@web.de",
                                        "*@hotmail.de",
                                        "*@m\xC3\xBCller-post.de",
                                        "*@xn--mller-post-9db.de",
                                        "*@b\xE4"
                                        "ckerei.at",
                                        "*@-bad.de",
                                        "*@end.",
                                        "*@x\xE2\x80\x8B"
                                        "y.de"};
    // A fixed seed gives the same numbers on each run, so a difference can be reproduced.
    std::mt19937 random(39);
    for (int i = 0; i < 3000; ++i) {
        const char* const words[] = {"shop",
                                     "m\xC3\xBCller",
                                     "gr\xC3\xBCn",
                                     "xn--bcher-kva",
                                     "haus",
                                     "stra\xC3\x9F"
                                     "e"};
        // Six words, 500 numbers and two endings give 6000 names for 3000 draws, so repeats are to
        // be expected. Behind xn--bcher-kva the digits become part of the encoded label and change
        // what it decodes to, if it decodes at all.
        entries.push_back("*@" + std::string(words[random() % std::size(words)]) +
                          std::to_string(random() % 500) + (random() % 3 == 0 ? ".at" : ".de"));
    }
    std::shuffle(entries.begin(), entries.end(), random);
    // std::unique drops only neighbours, so equal entries must be brought together first; the
    // views below need the vector left unchanged afterwards.
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    const std::vector<std::string_view> ordered(entries.begin(), entries.end());

    static const core::SharedProviders providers = core::SharedProviders::FromText(
        "gmail.com\nweb.de\nhotmail.*\n", "m\xC3\xBCller-post.de\n", "eigene");
    core::FilterSources sources;
    sources.providers = &providers;
    sources.linesOf = [](const std::set<std::string, std::less<>>& wanted) {
        std::map<std::string, std::vector<core::LineOrigin>> origins;
        for (const std::string& entry : wanted) {
            const std::string domain = entry.substr(2);
            for (const char* local : {"anna", "Bert", "anna", "a b", "x"}) {
                // The parentheses build a std::string first; local + "@" would add two pointers.
                origins[entry].push_back({"a.kontakt", 1, local + ("@" + domain)});
            }
        }
        if (auto web = origins.find("*@web.de"); web != origins.end()) {
            web->second.clear();  // a provider no line names an address at
        }
        return origins;
    };
    for (const core::WhitelistFormat format :
         {core::WhitelistFormat::Postfix, core::WhitelistFormat::Exim,
          core::WhitelistFormat::Rspamd}) {
        const core::FormattedWhitelist fast = core::FormatWhitelist(ordered, format, sources);
        const core::FormattedWhitelist plain = PlainFormat(ordered, format, sources);
        EXPECT_EQ(std::string(fast.bytes.begin(), fast.bytes.end()),
                  std::string(plain.bytes.begin(), plain.bytes.end()))
            << core::WhitelistFormatName(format);
        EXPECT_EQ(Remarks(fast), Remarks(plain)) << core::WhitelistFormatName(format);
    }
}

}  // namespace
