/*
 * Checks ParseAddressList against a table of raw address header values, each with the mailboxes it
 * must yield. The one parameterised test copies what the parser returns into a local Mailbox type,
 * whose comparison and printer let gtest compare whole lists and show where they differ. The rows
 * cover encoded and raw 8-bit names, loosely written quotes and brackets, and addresses that are
 * returned with a problem set.
 */
#include "core/sources/address_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sources/mail_date.h"
#include "support/case_name.h"

namespace {

using core::AddressProblem;

struct Mailbox {
    std::string address;
    std::string displayName;
    // Defaults to None, so a row that leaves it out does not ignore the problem but demands that
    // there is none.
    AddressProblem problem = AddressProblem::None;

    bool operator==(const Mailbox&) const = default;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Mailbox;
// without it a failure would print raw bytes. The problem is shown as a number because a scoped
// enum has no stream output.
void PrintTo(const Mailbox& mailbox, std::ostream* out) {
    *out << "[" << mailbox.address << "|" << mailbox.displayName << "|"
         << static_cast<int>(mailbox.problem) << "]";
}

struct ListCase {
    const char* name;
    // Bytes as they stand in a header, not necessarily UTF-8: one row holds Windows-1252 text,
    // where FC must be read as "ü" and 80 as the euro sign.
    std::string value;
    std::vector<Mailbox> mailboxes;
};

// The names as a person reads them: every charset ICU knows, raw 8-bit text read as the
// program reads every text.
const ListCase kListCases[] = {
    {"q_in_latin1",
     "=?ISO-8859-1?Q?J=F6rg_M=FCller?= <a@x.example>",
     {{"a@x.example", "J\xC3\xB6rg M\xC3\xBCller"}}},
    {"b_in_utf8", "=?UTF-8?B?w4lsaXNl?= <a@x.example>", {{"a@x.example", "\xC3\x89lise"}}},
    {"koi8_r",
     "=?koi8-r?B?8NLJ18XU?= <a@x.example>",
     {{"a@x.example", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"}}},
    {"iso_2022_jp",
     "=?ISO-2022-JP?B?GyRCRnxLXBsoQg==?= <a@x.example>",
     {{"a@x.example", "\xE6\x97\xA5\xE6\x9C\xAC"}}},
    {"shift_jis_lowercase_q",
     "=?shift_jis?q?=93=FA=96=7B?= <a@x.example>",
     {{"a@x.example", "\xE6\x97\xA5\xE6\x9C\xAC"}}},
    {"language_suffix",
     "=?utf-8*de?Q?Gr=C3=BC=C3=9Fe?= <a@x.example>",
     {{"a@x.example",
       "Gr\xC3\xBC\xC3\x9F"
       "e"}}},
    {"adjacent_words_join",
     "=?utf-8?Q?Anna?= =?utf-8?Q?_M=C3=BCller?= <a@x.example>",
     {{"a@x.example", "Anna M\xC3\xBCller"}}},
    {"words_and_plain_text_keep_their_space",
     "Frau =?utf-8?Q?M=C3=BCller?= <a@x.example>",
     {{"a@x.example", "Frau M\xC3\xBCller"}}},
    {"unknown_charset_stays",
     "=?x-keine?Q?Anna?= <a@x.example>",
     {{"a@x.example", "=?x-keine?Q?Anna?="}}},
    // Mail programs cut and pad Base64 words loosely; what decodes is taken.
    {"b_missing_padding", "=?UTF-8?B?w4k?= <a@x.example>", {{"a@x.example", "\xC3\x89"}}},
    {"b_extra_padding", "=?UTF-8?B?w4k===?= <a@x.example>", {{"a@x.example", "\xC3\x89"}}},
    {"b_cut_last_quantum",
     "=?UTF-8?B?w4lsaXNlQ?= <a@x.example>",
     {{"a@x.example", "\xC3\x89lise"}}},
    {"broken_base64_stays", "=?utf-8?B?***?= <a@x.example>", {{"a@x.example", "=?utf-8?B?***?="}}},
    {"raw_windows_1252",
     "\"M\xFCller \x80\" <a@x.example>",
     {{"a@x.example", "M\xC3\xBCller \xE2\x82\xAC"}}},
    {"raw_utf8", "J\xC3\xB6rg <a@x.example>", {{"a@x.example", "J\xC3\xB6rg"}}},
    {"quoted_pairs", "\"A \\\"B\\\" \\\\ C\" <a@x.example>", {{"a@x.example", "A \"B\" \\ C"}}},
    {"name_after_the_address_in_a_comment", "a@x.example (Anna)", {{"a@x.example", ""}}},
    {"address_as_name", "anna@firma <a@x.example>", {{"a@x.example", "anna @ firma"}}},
    {"unclosed_bracket_ends_at_the_comma",
     "Anna <a@x.example, b@y.example",
     {{"a@x.example", "Anna"}, {"b@y.example", ""}}},
    {"unclosed_quote_takes_the_rest", "\"Anna <a@x.example>, b@y.example", {}},
    {"empty_angle_brackets_name_no_one", "<>, Anna <>", {}},
    {"special_in_an_encoded_domain",
     "a@=?x?Q?y,@z?=",
     {{"a@=?x?Q?y,@z?=", "", AddressProblem::Unreadable}}},
    {"quoted_domain", "a@\"x.example\"", {{"a@\"", "", AddressProblem::Unreadable}}},
    {"quoted_local_part_needing_quotes",
     "\"a\\\"b c\"@x.example",
     {{"\"a\\\"b c\"@x.example", ""}}},
    {"domain_literal",
     "Anna <a@[192.0.2.1]>",
     {{"a@[192.0.2.1]", "Anna", AddressProblem::DomainLiteral}}},
};

class AddressListTable : public testing::TestWithParam<ListCase> {};

TEST_P(AddressListTable, ReadsMailboxesAndTheirNames) {
    std::vector<Mailbox> mailboxes;
    for (const core::ListedMailbox& mailbox : core::ParseAddressList(GetParam().value)) {
        // Carries over only the three values a row can state, in the order of Mailbox's members,
        // since the braces fill them by position.
        mailboxes.push_back({mailbox.address, mailbox.displayName, mailbox.problem});
    }
    EXPECT_EQ(mailboxes, GetParam().mailboxes);
}

INSTANTIATE_TEST_SUITE_P(Names, AddressListTable, testing::ValuesIn(kListCases),
                         testing_support::CaseName());

}  // namespace
