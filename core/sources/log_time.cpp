/*
 * Reads the time formats of mail logs into a UTC instant in microseconds plus the day as written,
 * and formats such instants again. Each reader first checks the fixed positions of its format and
 * fills a WallClock; LocalStamp or ZonedStamp then checks the ranges and converts it. Times with a
 * zone use the calendar arithmetic here, while those without one go through the C library and so
 * depend on the machine's time zone. The day text is taken from the written clock, not from the
 * UTC instant, and the two can differ.
 */
#include "core/sources/log_time.h"

#include <array>
#include <cstdio>

namespace core {
namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kSecondsPerDay = 86'400;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number in text[at, at + count), all digits, or -1.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
    // This check lets callers look at separators afterwards: once the last group of digits was
    // read, the positions before it exist.
    if (at + count > text.size()) {
        return -1;
    }
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!IsDigit(text[i])) {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
    // The year is taken to start in March, so a leap day falls at its end and shifts no other
    // month. January and February belong to the year before.
    year -= month <= 2 ? 1 : 0;
    // Eras are 400 years or 146097 days long. Division truncates toward zero, so negative years
    // are moved down first to round toward the earlier era.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the count from 1 March of year 0 to 1970-01-01. For that day itself, year 1969
    // gives era 4, year 369 of the era and day 306 of the year: 584388 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

struct Civil {
    int year;
    int month;
    int day;
};

// The inverse of DaysFromCivil, with the same years starting in March and the same eras.
Civil CivilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // Taking out the leap days passed so far leaves years of 365 days each. Day 135080 of an era
    // becomes 134991, and divided by 365 that is year 369.
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shifted = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    // shifted counts months from March as 0, so 10 is January, which belongs to the next calendar
    // year; the return adds that year back.
    const int month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    return {static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0)), month, day};
}

// "YYYY-MM-DD" by hand: it is made for every line read, where a printf would cost as much as
// the rest of the line's reading.
std::string DayText(int year, int month, int day) {
    // The fill supplies both dashes; only the digit positions are overwritten. Four places hold
    // the year, so it has to lie within 0 to 9999.
    std::string text(10, '-');
    for (int i = 3; i >= 0; --i, year /= 10) {
        text[static_cast<std::size_t>(i)] = static_cast<char>('0' + year % 10);
    }
    text[5] = static_cast<char>('0' + month / 10);
    text[6] = static_cast<char>('0' + month % 10);
    text[8] = static_cast<char>('0' + day / 10);
    text[9] = static_cast<char>('0' + day % 10);
    return text;
}

// month has to be 1 to 12, since it indexes the table; Valid checks it before calling this.
int DaysInMonth(int year, int month) {
    constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

struct WallClock {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::int64_t micros = 0;  // the fraction of the second

    bool Valid() const {
        // Negative parts of the time are not checked here, because the readers already refuse the
        // -1 of Digits. Second 60 is allowed for leap seconds.
        return year >= 1970 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
               day <= DaysInMonth(year, month) && hour <= 23 && minute <= 59 && second <= 60;
    }
    std::int64_t SecondsAsUtc() const {
        return DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 +
               second;
    }
};

// "hh:mm:ss" at text[at].
bool ReadTimeOfDay(std::string_view text, std::size_t at, WallClock& clock) {
    clock.hour = Digits(text, at, 2);
    clock.minute = Digits(text, at + 3, 2);
    clock.second = Digits(text, at + 6, 2);
    // The digits are tested first, so the separators are looked at only when the text is long
    // enough.
    return clock.hour >= 0 && clock.minute >= 0 && clock.second >= 0 && text[at + 2] == ':' &&
           text[at + 5] == ':';
}

// ".123456" at text[at]: the microseconds, and where the digits end.
std::size_t ReadFraction(std::string_view text, std::size_t at, WallClock& clock) {
    if (at >= text.size() || text[at] != '.') {
        return at;
    }
    std::size_t end = at + 1;
    // The first digit is worth 100000 microseconds, so ".5" gives 500000. After six digits scale
    // is 0: further digits are consumed but add nothing.
    std::int64_t scale = 100'000;
    while (end < text.size() && IsDigit(text[end])) {
        clock.micros += (text[end] - '0') * scale;
        scale /= 10;
        ++end;
    }
    return end;
}

// The wall clock as the machine's local time, the way the server that wrote it read it.
std::optional<LogStamp> LocalStamp(const WallClock& clock) {
    if (!clock.Valid()) {
        return std::nullopt;
    }
    std::tm parts{};
    parts.tm_year = clock.year - 1900;
    parts.tm_mon = clock.month - 1;
    parts.tm_mday = clock.day;
    parts.tm_hour = clock.hour;
    parts.tm_min = clock.minute;
    parts.tm_sec = clock.second;
    // A negative value makes mktime work out whether daylight saving time applied on that date.
    parts.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&parts);
    // mktime may rewrite parts, so the day comes from clock, as logged.
    return LogStamp{static_cast<std::int64_t>(seconds) * kMicrosPerSecond + clock.micros,
                    DayText(clock.year, clock.month, clock.day)};
}

std::optional<LogStamp> ZonedStamp(const WallClock& clock, int offsetMinutes) {
    if (!clock.Valid()) {
        return std::nullopt;
    }
    // The offset is how far the clock is ahead of UTC, so it is subtracted.
    // "2026-12-18T00:30:00+01:00" is 23:30 UTC on the 17th, but its day stays 2026-12-18.
    return LogStamp{(clock.SecondsAsUtc() - offsetMinutes * 60) * kMicrosPerSecond + clock.micros,
                    DayText(clock.year, clock.month, clock.day)};
}

// "+01:00" (colon) or "+0100" at text[at]: the offset in minutes and its length, or 0.
std::size_t ReadOffset(std::string_view text, std::size_t at, bool colon, int& minutes) {
    if (at >= text.size() || (text[at] != '+' && text[at] != '-')) {
        return 0;
    }
    const int hours = Digits(text, at + 1, 2);
    // The minutes start one place later when a colon separates them, so the length returned is 6
    // for "+01:00" and 5 for "+0100".
    const std::size_t minuteAt = at + (colon ? 4 : 3);
    const int mins = Digits(text, minuteAt, 2);
    if (hours < 0 || mins < 0 || hours > 23 || mins > 59 || (colon && text[at + 3] != ':')) {
        return 0;
    }
    minutes = (hours * 60 + mins) * (text[at] == '-' ? -1 : 1);
    return minuteAt + 2 - at;
}

bool ReadIsoDate(std::string_view text, WallClock& clock) {
    clock.year = Digits(text, 0, 4);
    clock.month = Digits(text, 5, 2);
    clock.day = Digits(text, 8, 2);
    return clock.year >= 0 && clock.month >= 0 && clock.day >= 0 && text[4] == '-' &&
           text[7] == '-';
}

}  // namespace

std::optional<LogStamp> ReadRfc3339Stamp(std::string_view text, std::size_t& length) {
    WallClock clock;
    // Date and time take 19 bytes, and a zone needs at least one more. The zone is required here,
    // unlike in Exim's form.
    if (text.size() < 20 || !ReadIsoDate(text, clock) || text[10] != 'T' ||
        !ReadTimeOfDay(text, 11, clock)) {
        return std::nullopt;
    }
    std::size_t end = ReadFraction(text, 19, clock);
    if (end < text.size() && text[end] == 'Z') {
        length = end + 1;
        return ZonedStamp(clock, 0);
    }
    int minutes = 0;
    const std::size_t zone = ReadOffset(text, end, true, minutes);
    if (zone == 0) {
        return std::nullopt;
    }
    length = end + zone;
    return ZonedStamp(clock, minutes);
}

std::optional<LogStamp> ReadBsdStamp(std::string_view text, std::time_t now) {
    constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    if (text.size() < 15 || text[3] != ' ' || text[6] != ' ') {
        return std::nullopt;
    }
    const std::size_t month = kMonths.find(text.substr(0, 3));
    // The names stand three letters apart, so a match such as "anF" at 1 straddles two of them and
    // is no month.
    if (month == std::string_view::npos || month % 3 != 0) {
        return std::nullopt;
    }
    WallClock clock;
    clock.month = static_cast<int>(month / 3) + 1;
    // Days below ten are padded with a space: " 5" is read as one digit from the second place,
    // "18" as two.
    clock.day = Digits(text.substr(4, 2), text[4] == ' ' ? 1 : 0, text[4] == ' ' ? 1 : 2);
    if (clock.day < 0 || !ReadTimeOfDay(text, 7, clock)) {
        return std::nullopt;
    }
    std::tm today{};
    localtime_r(&now, &today);
    // The current year is only a first guess. With now on 5 January 2027, "Jan 6" stays in 2027
    // and "Dec 18" goes back to 2026.
    clock.year = today.tm_year + 1900;
    // A day's slack for clocks a little apart; anything later is last year's.
    const bool later = clock.month > today.tm_mon + 1 ||
                       (clock.month == today.tm_mon + 1 && clock.day > today.tm_mday + 1);
    if (later) {
        --clock.year;
    }
    if (clock.month == 2 && clock.day == 29 && clock.day > DaysInMonth(clock.year, 2)) {
        return std::nullopt;
    }
    return LocalStamp(clock);
}

std::optional<LogStamp> ReadEximStamp(std::string_view text, std::size_t& length) {
    WallClock clock;
    if (text.size() < 19 || !ReadIsoDate(text, clock) || text[10] != ' ' ||
        !ReadTimeOfDay(text, 11, clock)) {
        return std::nullopt;
    }
    const std::size_t end = ReadFraction(text, 19, clock);
    int minutes = 0;
    // A space after the time may also just precede the message, so only a sign with four digits
    // counts as a zone. With one, "2026-12-18 07:00:00 +0100" takes 25 bytes; without it the
    // length is 19 and the space is left to the caller.
    const std::size_t zone =
        end + 1 < text.size() && text[end] == ' ' ? ReadOffset(text, end + 1, false, minutes) : 0;
    if (zone > 0) {
        length = end + 1 + zone;
        return ZonedStamp(clock, minutes);
    }
    length = end;
    return LocalStamp(clock);
}

LogStamp StampOfMicros(std::int64_t micros) {
    const std::time_t seconds = static_cast<std::time_t>(micros / kMicrosPerSecond);
    std::tm local{};
    localtime_r(&seconds, &local);
    return {micros, DayText(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)};
}

std::string UtcStampText(std::int64_t micros) {
    std::int64_t seconds = micros / kMicrosPerSecond;
    std::int64_t fraction = micros % kMicrosPerSecond;
    // Division truncates toward zero, so times before 1970 borrow a second here and a day below:
    // -1 becomes 1969-12-31T23:59:59.999999Z.
    if (fraction < 0) {
        fraction += kMicrosPerSecond;
        --seconds;
    }
    std::int64_t days = seconds / kSecondsPerDay;
    std::int64_t ofDay = seconds % kSecondsPerDay;
    if (ofDay < 0) {
        ofDay += kSecondsPerDay;
        --days;
    }
    const Civil date = CivilFromDays(days);
    std::array<char, 48> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", date.year,
                  date.month, date.day, static_cast<int>(ofDay / 3600),
                  static_cast<int>(ofDay / 60 % 60), static_cast<int>(ofDay % 60),
                  static_cast<int>(fraction));
    return text.data();
}

std::optional<std::int64_t> ReadUtcStampText(std::string_view text) {
    std::size_t length = 0;
    const std::optional<LogStamp> stamp = ReadRfc3339Stamp(text, length);
    // The whole text has to be the stamp and end in Z, so trailing text and "+00:00" are refused.
    // Years outside 1970 to 9999 give nothing either, as Valid rejects them.
    if (!stamp || length != text.size() || !text.ends_with('Z')) {
        return std::nullopt;
    }
    return stamp->micros;
}

std::string DayBefore(std::string_view day, int days) {
    WallClock clock;
    if (day.size() != 10 || !ReadIsoDate(day, clock)) {
        return std::string(day);
    }
    // Going through the day number crosses months and years correctly: one day before 2026-03-01
    // is 2026-02-28. Text without the form of a date was returned unchanged above.
    const Civil earlier = CivilFromDays(DaysFromCivil(clock.year, clock.month, clock.day) - days);
    return DayText(earlier.year, earlier.month, earlier.day);
}

}  // namespace core
