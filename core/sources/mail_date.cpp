/*
 * Finds the calendar day in a mail's Date value without converting time zones. Words splits the
 * value and drops comments, then MailDay looks for an ISO day or a month name and reads the day
 * and year from the words around it. Weekday, time and zone need no parsing, as they are simply
 * never picked. Results go through Day, which refuses dates that do not exist, and IsIsoDay uses
 * the same check.
 */
#include "core/sources/mail_date.h"

#include <array>
#include <utility>
#include <vector>

namespace core {
namespace {

// The position gives the month, so the order matters: index 0 is January.
constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                      "jul", "aug", "sep", "oct", "nov", "dec"};

// Only the names whose first three letters differ from the English ones; "Januar" or "August"
// already match above.
constexpr std::array<std::pair<std::string_view, int>, 4> kGermanMonths = {
    {{"mrz", 3}, {"mai", 5}, {"okt", 10}, {"dez", 12}}};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool AllDigits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (!IsDigit(c)) {
            return false;
        }
    }
    return true;
}

int Number(std::string_view digits) {
    int value = 0;
    // Nine digits at most fit an int without overflow; further ones are ignored.
    for (const char c : digits.substr(0, 9)) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// The month (1-12) a word of letters names by its first three (English, or the German ones
// that differ, which some programs wrote), else 0.
int MonthOf(std::string_view word) {
    if (word.size() < 3) {
        return 0;
    }
    std::string prefix;
    for (const char c : word) {
        // A digit, hyphen or other character outside a-z rules the whole word out, not just its
        // start. Yet "Market" still gives 3, so MailDay also wants numbers beside the word.
        if (AsciiLower(c) < 'a' || AsciiLower(c) > 'z') {
            return 0;
        }
        if (prefix.size() < 3) {
            prefix.push_back(AsciiLower(c));
        }
    }
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        if (prefix == kMonths[i]) {
            return static_cast<int>(i) + 1;
        }
    }
    for (const auto& [german, month] : kGermanMonths) {
        if (prefix == german) {
            return month;
        }
    }
    return 0;
}

int DaysIn(int year, int month) {
    constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// The year a field writes: two digits are 1950-2049, three are counted from 1900.
int FullYear(std::string_view digits) {
    const int year = Number(digits);
    if (digits.size() == 2) {
        // "26" becomes 2026, "99" becomes 1999, and the three digits "126" become 2026.
        return year < 50 ? 2000 + year : 1900 + year;
    }
    return digits.size() == 3 ? 1900 + year : year;
}

std::optional<std::string> Day(int year, int month, int day) {
    // The year has to have four digits to fill its places. month is checked before DaysIn uses it
    // as an index.
    if (year < 1000 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysIn(year, month)) {
        return std::nullopt;
    }
    std::string text = "0000-00-00";
    // Each number is written from its last place leftward, and places it does not reach keep their
    // 0: day 5 sets only index 9 and gives "05".
    for (const auto& [value, end] : {std::pair{year, 4}, {month, 7}, {day, 10}}) {
        for (int at = end - 1, rest = value; rest > 0; --at, rest /= 10) {
            text[static_cast<std::size_t>(at)] = static_cast<char>('0' + rest % 10);
        }
    }
    return text;
}

// The words of a value: comments dropped, split at white space and commas.
std::vector<std::string_view> Words(std::string_view value) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    int depth = 0;
    while (i < value.size()) {
        const char c = value[i];
        // Comments can nest, so depth counts the open ones; an unclosed "(" drops the rest of the
        // value. A ")" outside a comment is treated as part of a word.
        if (c == '(') {
            ++depth;
            ++i;
        } else if (c == ')' && depth > 0) {
            --depth;
            ++i;
        } else if (depth > 0 || c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n') {
            ++i;
        } else {
            const std::size_t start = i;
            while (i < value.size() && value[i] != ' ' && value[i] != '\t' && value[i] != ',' &&
                   value[i] != '(' && value[i] != '\r' && value[i] != '\n') {
                ++i;
            }
            words.push_back(value.substr(start, i - start));
        }
    }
    return words;
}

bool IsYear(std::string_view word) {
    return AllDigits(word) && word.size() >= 2 && word.size() <= 4;
}

bool IsDayOfMonth(std::string_view word) { return AllDigits(word) && word.size() <= 2; }

}  // namespace

bool IsIsoDay(std::string_view text) {
    return text.size() == 10 && text[4] == '-' && text[7] == '-' && AllDigits(text.substr(0, 4)) &&
           AllDigits(text.substr(5, 2)) && AllDigits(text.substr(8, 2)) &&
           Day(Number(text.substr(0, 4)), Number(text.substr(5, 2)), Number(text.substr(8, 2)));
}

std::optional<std::string> MailDay(std::string_view value) {
    const std::vector<std::string_view> words = Words(value);
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Only the first ten characters have to be a day, so "2026-01-05T09:12:00Z" is found too.
        if (words[i].size() >= 10 && IsIsoDay(words[i].substr(0, 10))) {
            return std::string(words[i].substr(0, 10));
        }
        const int month = MonthOf(words[i]);
        if (month == 0) {
            continue;
        }
        // "5 Jan 2026" as RFC 5322 writes it, or "Jan 5 09:12:00 2026" as asctime does.
        if (i > 0 && i + 1 < words.size() && IsDayOfMonth(words[i - 1]) && IsYear(words[i + 1])) {
            // The first match decides: "31 Feb 2026" gives nothing, and the search does not go on.
            return Day(FullYear(words[i + 1]), month, Number(words[i - 1]));
        }
        if (i + 1 < words.size() && IsDayOfMonth(words[i + 1])) {
            // The time, and perhaps a zone name, stand between day and year. "09:12:00" and
            // "+0100" are not all digits, so they are passed over until a word of exactly four
            // digits comes.
            for (std::size_t j = i + 2; j < words.size(); ++j) {
                if (AllDigits(words[j]) && words[j].size() == 4) {
                    return Day(Number(words[j]), month, Number(words[i + 1]));
                }
            }
        }
    }
    return std::nullopt;
}

}  // namespace core
